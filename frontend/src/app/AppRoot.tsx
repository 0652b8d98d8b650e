// The application root: its state (AppProvider) and what the window shows from it.
import type { ReactNode } from "react";
import { AppProvider } from "./AppProvider";
import { useApp } from "./context";
import { chooseMainArea, type MainArea } from "./state";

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
  if (app.bootFailed) throw new StartFailed();
  const area = chooseMainArea(app, app);
  return (
    <div className="app">
      <Main area={area} />
      <div data-view="DialogHost" />
      <div id="toast" className={app.toast === "" ? "toast" : "toast show"} />
    </div>
  );
}

function Main({ area }: { area: MainArea }): ReactNode {
  const { t } = useApp();
  switch (area) {
    case "loading":
      return (
        <div className="center">
          <p>{t("loading")}</p>
        </div>
      );
    case "required":
      return (
        <div className="center">
          <section className="banner" data-view="UpdateBanner" />
        </div>
      );
    case "welcome":
      return <div className="welcome" data-view="WelcomeView" />;
    default:
      return (
        <>
          <header className="topbar" data-view="TopBar" />
          <div className="page-scroll" key={area}>
            {area === "detail" ? (
              <main className="page detail" data-view="ToolDetailView" />
            ) : area === "settings" ? (
              <main className="page settings" data-view="SettingsView" />
            ) : (
              <main className="page" data-view="HomeView" />
            )}
          </div>
        </>
      );
  }
}
