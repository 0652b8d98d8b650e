// Usage events and the page's own error reports. Both are fire-and-forget: a rejection is
// swallowed and never shown.
import { commands, report, track } from "./commands";
import { STORAGE_KEYS, storage } from "./storage";
import { randomUuid } from "./uuid";

export type UsageEvent =
  | "desktop_app_opened"
  | "desktop_key_checked"
  | "desktop_tool_connected"
  | "desktop_tool_restored"
  | "desktop_connection_tested";

export function trackEvent(name: UsageEvent, detail = "ok"): void {
  let anonymous = storage.get(STORAGE_KEYS.anonymous);
  if (!anonymous) {
    anonymous = randomUuid();
    storage.set(STORAGE_KEYS.anonymous, anonymous);
  }
  track(name, anonymous, detail).catch(() => {});
}

export type UiErrorCode = "render" | "uncaught" | "rejection";

// "    at f (app://localhost/assets/index.js:1:2)" (V8 style) or "f@app://…/index.js:1:2" (WebKit).
const FRAME_LINE = /^\s*at\s|@\S+:\d+(:\d+)?$/;

// Keeps only the frame lines of a stack: the error's own message (which may quote user
// input) never goes into the log through the stack.
export function stackFrames(stack: unknown): string {
  if (typeof stack !== "string") return "";
  return stack
    .split("\n")
    .filter((line) => FRAME_LINE.test(line))
    .join("\n");
}

export function reportUiError(code: UiErrorCode, error?: unknown, message: string = code): void {
  report("error", "ui", code).catch(() => {});
  let text = message;
  let stack = "";
  if (error instanceof Error) {
    text = error.message;
    stack = stackFrames(error.stack);
  }
  commands.logUiError(text, stack).catch(() => {});
}
