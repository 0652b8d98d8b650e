import { reportUiError } from "./telemetry";

// Failures of the page itself that nothing else catches go to the error report and the log.
export function installErrorHooks(target: Window = window): void {
  target.addEventListener("error", (e: ErrorEvent) => {
    reportUiError("uncaught", e.error, typeof e.message === "string" && e.message ? e.message : "uncaught");
  });
  target.addEventListener("unhandledrejection", (e: PromiseRejectionEvent) => {
    reportUiError("rejection", e.reason);
  });
}
