import { Component, type ReactNode } from "react";
import { startLanguage } from "../i18n/languages";
import { STORAGE_KEYS, storage } from "../lib/storage";
import { reportUiError } from "../lib/telemetry";
import { CrashScreen } from "./CrashScreen";

interface State {
  failed: boolean;
}

// Once anything below throws while rendering, the crash screen replaces the page for the
// rest of its life, and the failure is reported once.
export class CrashBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };
  private reported = false;

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    if (this.reported) return;
    this.reported = true;
    reportUiError("render", error);
  }

  render() {
    if (this.state.failed) return <CrashScreen lang={startLanguage(storage.get(STORAGE_KEYS.lang))} />;
    return this.props.children;
  }
}
