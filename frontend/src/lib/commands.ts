// Every command the page calls, with its argument names. Each answers the bridge's promise
// unchanged: no wrapper catches, retries or times out; callers read replies through
// lib/replies.ts and rejections through normalizeError.
import { invoke, listen, type ShellEvent } from "./bridge";

export const commands = {
  boot: () => invoke("boot"),
  tools: () => invoke("tools"),
  models: () => invoke("models"),
  balance: () => invoke("balance"),
  checkKey: (input: string) => invoke("check_key", { input }),
  saveKey: (input: string) => invoke("save_key", { input }),
  retryKey: () => invoke("retry_key"),
  connect: (tool: string, model: string, updateModel: boolean) =>
    invoke("connect", updateModel === true ? { tool, model, updateModel: true } : { tool, model }),
  restore: (tool: string) => invoke("restore", { tool }),
  restoreAll: () => invoke("restore_all"),
  removeKey: () => invoke("remove_key"),
  test: (tool: string, model: string) => invoke("test", { tool, model }),
  checkUpdate: () => invoke("check_update"),
  installUpdate: () => invoke("install_update"),
  restart: () => invoke("restart"),
  open: (page: string, lang: string) => invoke("open", { page, lang }),
  importTool: (tool: string) => invoke("import_tool", { tool }),
  uploadLogs: () => invoke("upload_logs"),
  logUiError: (message: string, stack: string) => invoke("log_ui_error", { message, stack }),
};

// Usage events and error reports: called by lib/telemetry.ts only.
export const track = (name: string, anonymous: string, detail: string) =>
  invoke("track", { name, anonymous, detail });
export const report = (event: string, kind: string, code: string) => invoke("report", { event, kind, code });

export const UPDATE_PROGRESS_EVENT = "desktop-update-progress";

// The one event subscription of the page (the install flow); answers the function that ends it.
export function listenUpdateProgress(handler: (e: ShellEvent) => void): Promise<() => void> {
  return listen(UPDATE_PROGRESS_EVENT, handler);
}
