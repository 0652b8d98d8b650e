// The application root: its state (AppProvider) and what the window shows from it.
import type { ReactNode } from "react";
import { AppProvider } from "./AppProvider";
import { useApp } from "./context";
import { chooseMainArea, type MainArea } from "./state";
import { DiagnosticsButtonContext, useDiagnosticsUpload } from "../components/DiagnosticsUpload";
import { DialogHost } from "../components/DialogHost";
import { Toast } from "../components/Toast";
import { UpdateBanner } from "../components/UpdateBanner";
import { HomeView } from "../screens/HomeView";
import { SettingsView } from "../screens/SettingsView";
import { ToolDetailView } from "../screens/ToolDetailView";
import { TopBar } from "../screens/TopBar";
import { WelcomeView } from "../screens/WelcomeView";

export function AppRoot() {
  return (
    <AppProvider>
      <AppLayout />
    </AppProvider>
  );
}

// Thrown while rendering when the start could not read the boot reply: the crash screen
// (restart, diagnostics upload) is the one way on from a page that cannot start.
export class StartFailed extends Error {
  constructor() {
    super("the page could not start: no boot reply");
  }
}

function AppLayout() {
  const app = useApp();
  const diagnostics = useDiagnosticsUpload(app.t, app.lang);
  if (app.bootFailed) throw new StartFailed();
  const area = chooseMainArea(app, app);
  return (
    <DiagnosticsButtonContext.Provider value={diagnostics.button}>
      <div className="app">
        <Main area={area} />
        <DialogHost />
        {diagnostics.dialog}
        <Toast />
      </div>
    </DiagnosticsButtonContext.Provider>
  );
}

function Main({ area }: { area: MainArea }): ReactNode {
  const app = useApp();
  switch (area) {
    case "loading":
      return (
        <div className="center">
          <p>{app.t("loading")}</p>
        </div>
      );
    case "required":
      // The banner is the whole page here: its title is the page's heading.
      return (
        <main className="center">
          <UpdateBanner heading />
        </main>
      );
    case "welcome":
      return <WelcomeView />;
    default:
      return (
        <>
          <TopBar />
          <div className="page-scroll" key={area}>
            {area === "detail" && app.selectedToolState ? (
              <ToolDetailView tool={app.selectedToolState} />
            ) : area === "settings" ? (
              <SettingsView />
            ) : (
              <HomeView />
            )}
          </div>
        </>
      );
  }
}
