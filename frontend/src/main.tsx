import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { CrashBoundary } from "./components/CrashBoundary";
import { installErrorHooks } from "./lib/errorHooks";
import "./i18n/startTexts";
import "./styles.css";

installErrorHooks();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <CrashBoundary>
      <AppRoot />
    </CrashBoundary>
  </StrictMode>,
);
