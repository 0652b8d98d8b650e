// Every flow of the page that calls the back end, and the operations the views call.
// Flows are chains of awaited calls that may overlap; `working`, `keyChecking`,
// `checkingUpdate` and the generation numbers keep them apart.
import type { TextKey } from "../i18n/dictionaries/en";
import { loadLanguage } from "../i18n/dictionaries";
import type { LanguageCode } from "../i18n/languages";
import { brandTranslator, type TextParams, type Translator } from "../i18n/translate";
import { isPrimaryTool, toolName } from "../lib/catalogue";
import { commands, listenUpdateProgress } from "../lib/commands";
import { normalizeError } from "../lib/problems";
import {
  readBalance,
  readBoot,
  readFailures,
  readKept,
  readModels,
  readProgress,
  readSummary,
  readTools,
  readUpdate,
  NO_UPDATE,
} from "../lib/replies";
import { importedKey, STORAGE_KEYS, storage } from "../lib/storage";
import { trackEvent } from "../lib/telemetry";
import type { Problem, ToolState } from "../lib/types";
import {
  derive,
  hasKeyIn,
  isInstalling,
  isOn,
  usableModelsOf,
  type ConnectMode,
  type DialogName,
  type Screen,
  type Theme,
  type Toast,
} from "./state";
import type { Store } from "./store";

export const TOAST_MS = 2_600;
export const FOCUS_REFRESH_MIN_MS = 5_000;
export const UPDATE_POLL_INTERVAL_MS = 21_600_000;
export const UPDATE_FOCUS_RECHECK_MS = 3_600_000;

const FILE_FLAGS: readonly string[] = ["parse", "perm", "race", "io"];

export interface Operations {
  navigate(screen: Screen): void;
  openPage(page: string): void;
  refreshTools(): Promise<void>;
  refreshModelsAndBalance(): Promise<void>;
  refreshAll(): Promise<void>;
  // The dialog's confirm connects with this mode: "restart" for a first connection.
  openConnectDialog(tool: string, mode?: ConnectMode): void;
  openKeyDialog(): void;
  submitKey(): Promise<void>;
  cancelKey(): void;
  toggleTool(tool: ToolState): void;
  openTool(tool: ToolState): void;
  connectTool(tool: string, model: string, mode: ConnectMode): Promise<void>;
  // "Update models": with the tool's model while it is offered, else through the connect
  // dialog, where the user sees the model it will use instead.
  updateModels(tool: ToolState): void;
  // "Retry" of the last failed connect or restore: runs it again.
  retryLastChange(): Promise<void>;
  runRestore(tool: string): Promise<void>;
  restoreAllOrRemoveKey(remove: boolean): Promise<void>;
  runImport(tool: string): Promise<void>;
  testConnection(tool: string, model: string): Promise<void>;
  retryKeyChange(): Promise<void>;
  checkForUpdates(): Promise<void>;
  startInstall(): Promise<void>;
  setLang(lang: LanguageCode): void;
  // Also stores the choice: an appearance the user picked wins from then on.
  setTheme(theme: Theme): void;
  setConnectModel(model: string): void;
  setKeyInput(input: string): void;
  // "Later" on the update banner.
  dismissUpdate(): void;
  clearFailures(): void;
  // "Retry" of a file problem the last operation left on a tool, when there is nothing to
  // run again.
  clearLastError(): void;
  // Opens a dialog, or closes the open one with null.
  setDialog(dialog: DialogName | null): void;
  // Shows a notice; a text clears itself after TOAST_MS, a failure stays; "" hides it.
  setToast(toast: Toast): void;
}

// What the root runs itself: the start sequence and the follow-ups of window events.
export interface RootOperations extends Operations {
  start(): void;
  onWindowFocus(): void;
  periodicUpdateCheck(): Promise<void>;
  // Ends the notice timer (the root going away).
  dispose(): void;
}

export function translatorFor(store: Store): Translator {
  const s = store.get();
  const d = derive(s);
  return brandTranslator(s.lang, d.brandKey, d.brandName);
}

const failDetail = (p: Problem) => (p.type === "api" ? p.fail : p.type);

export function createOperations(store: Store): RootOperations {
  const { get, set, counters: c } = store;
  const text = (key: TextKey, params?: TextParams) => translatorFor(store)(key, params);
  let toastTimer: ReturnType<typeof setTimeout> | undefined;

  const setToast = (toast: Toast) => {
    clearTimeout(toastTimer);
    toastTimer = undefined;
    set({ toast });
    if (typeof toast === "string" && toast !== "") {
      toastTimer = setTimeout(() => {
        toastTimer = undefined;
        set({ toast: "" });
      }, TOAST_MS);
    }
  };

  let wantedLang: LanguageCode | null = null;

  // After a restore-all or key removal that both failed somewhere and kept changes, the
  // kept-changes dialog follows the failure dialog instead of hiding it.
  let keptAfterFailure = false;

  const setDialog = (dialog: DialogName | null) => {
    if (dialog === null && keptAfterFailure && get().dialog === "removeFail") {
      keptAfterFailure = false;
      set({ dialog: "kept" });
      return;
    }
    keptAfterFailure = false;
    set({ dialog });
  };

  const navigate = (screen: Screen) => {
    c.viewGeneration += 1;
    keptAfterFailure = false;
    set({ screen, dialog: null, connectNotice: null, testState: null, lastError: null, failedChange: null });
  };

  const refreshTools = async () => {
    try {
      const tools = readTools(await commands.tools());
      set({ toolList: tools.filter((tool) => tool.id !== "wb") });
    } catch {
      // the last list stays
    }
  };

  const refreshModelsAndBalance = async () => {
    const n = ++c.modelsGeneration;
    try {
      const models = readModels(await commands.models());
      if (n !== c.modelsGeneration) return;
      set({ modelsByTool: models, modelsError: null });
      void refreshTools();
    } catch (e) {
      if (n !== c.modelsGeneration) return;
      const p = normalizeError(e);
      set({ modelsError: p.type === "api" ? p.fail : "busy" });
    }
    try {
      const balance = readBalance(await commands.balance());
      if (n === c.modelsGeneration) set({ balanceInfo: balance });
    } catch {
      if (n === c.modelsGeneration) set({ balanceInfo: null });
    }
  };

  const refreshAll = async () => {
    await Promise.all([refreshTools(), refreshModelsAndBalance()]);
  };

  const openConnectDialog = (tool: string, mode: ConnectMode = "restart") => {
    if (!isPrimaryTool(tool)) return;
    const s = get();
    const usable = usableModelsOf(s, tool);
    const current = s.toolList.find((t) => t.id === tool)?.model;
    const connectModel =
      current && usable.includes(current) ? current : (s.modelsByTool?.[tool]?.default ?? "");
    keptAfterFailure = false;
    set({ selectedTool: tool, lastError: null, failedChange: null, connectModel, connectMode: mode, dialog: "connect" });
  };

  const toggleTool = (tool: ToolState) => {
    set({ selectedTool: tool.id });
    if (tool.kind === "write") {
      if (isOn(tool)) setDialog("restore");
      else if (tool.flag && FILE_FLAGS.includes(tool.flag)) navigate("detail");
      else openConnectDialog(tool.id);
    } else {
      setDialog(tool.kind);
    }
  };

  const openTool = (tool: ToolState) => {
    if (tool.kind !== "write") return toggleTool(tool);
    set({ selectedTool: tool.id });
    navigate("detail");
  };

  const submitKey = async () => {
    const first = get();
    if (first.keyChecking) return;
    const n = ++c.keyGeneration;
    const keyChange = hasKeyIn(first);
    const input = first.keyInput;
    set({ keyChecking: true, keyError: null });
    try {
      await commands.checkKey(input);
      if (n !== c.keyGeneration) return;
      const failures = readFailures(await commands.saveKey(input));
      set({ failures });
      trackEvent("desktop_key_checked");
      set({ keyInput: "", modelsByTool: null, balanceInfo: null, modelsError: null });
      set({ bootInfo: readBoot(await commands.boot()) });
      if (keyChange) {
        navigate(get().screen);
        // A tool still holding the old key means the change is not done: the failure
        // banner of the screen says so instead.
        if (failures.length === 0) setToast(`${text("chgKey")} ✓`);
      } else {
        navigate("home");
      }
      void refreshAll();
    } catch (e) {
      if (n !== c.keyGeneration) return;
      const p = normalizeError(e);
      trackEvent("desktop_key_checked", failDetail(p));
      set({ keyError: p });
    } finally {
      if (n === c.keyGeneration) set({ keyChecking: false });
    }
  };

  const cancelKey = () => {
    c.keyGeneration += 1;
    set({ keyChecking: false });
    setDialog(null);
  };

  const connectTool = async (tool: string, model: string, mode: ConnectMode) => {
    c.viewGeneration += 1;
    keptAfterFailure = false;
    set({
      working: true,
      lastError: null,
      failedChange: null,
      testState: null,
      connectNotice: null,
      selectedTool: tool,
      dialog: null,
      screen: "detail",
    });
    try {
      await commands.connect(tool, model, mode !== "restart");
      set({ connectNotice: mode });
      trackEvent("desktop_tool_connected", `${tool}:ok`);
    } catch (e) {
      const p = normalizeError(e);
      set({ lastError: p, failedChange: { kind: "connect", tool, model, mode } });
      trackEvent("desktop_tool_connected", `${tool}:${p.type}`);
      // A model refused as not offered: the list the user chooses from is read again.
      if (p.type === "refused") void refreshModelsAndBalance();
    }
    await refreshTools();
    set({ working: false });
  };

  const updateModels = (tool: ToolState) => {
    const model = tool.model ?? "";
    if (usableModelsOf(get(), tool.id).includes(model)) void connectTool(tool.id, model, "updated");
    else openConnectDialog(tool.id, "updated");
  };

  const runRestore = async (tool: string) => {
    c.viewGeneration += 1;
    keptAfterFailure = false;
    set({ working: true, dialog: null, connectNotice: null, testState: null, lastError: null, failedChange: null });
    try {
      const kept = readKept(await commands.restore(tool));
      trackEvent("desktop_tool_restored", `${tool}:ok`);
      if (kept.length > 0) set({ keptChanges: kept, dialog: "kept" });
      else setToast(text("restored", { t: toolName(tool) }));
    } catch (e) {
      const p = normalizeError(e);
      set({ selectedTool: tool, screen: "detail", lastError: p, failedChange: { kind: "restore", tool } });
      trackEvent("desktop_tool_restored", `${tool}:${p.type}`);
    }
    await refreshTools();
    set({ working: false });
  };

  const restoreAllOrRemoveKey = async (remove: boolean) => {
    set({ working: true });
    try {
      const { kept, failed } = readSummary(await (remove ? commands.removeKey() : commands.restoreAll()));
      trackEvent("desktop_tool_restored", failed.length > 0 ? "all:failed" : "all:ok");
      set({ keptChanges: kept, keyKept: remove && failed.length > 0 });
      if (failed.length > 0) {
        setDialog("removeFail");
        set({ failures: failed });
        keptAfterFailure = kept.length > 0;
      } else {
        set({ failures: [] });
        if (remove) {
          c.modelsGeneration += 1;
          set({ modelsByTool: null, balanceInfo: null, modelsError: null });
          set({ bootInfo: readBoot(await commands.boot()) });
          navigate("welcome");
        } else {
          setDialog(null);
          setToast(`${text("all")} ✓`);
        }
        if (kept.length > 0) setDialog("kept");
      }
    } catch (e) {
      setDialog(null);
      setToast(normalizeError(e));
    }
    await refreshTools();
    set({ working: false });
  };

  const runImport = async (tool: string) => {
    setDialog(null);
    try {
      await commands.importTool(tool);
      storage.set(importedKey(tool), "1");
      setToast(text("imported", { t: toolName(tool) }));
      trackEvent("desktop_tool_connected", `${tool}:import`);
    } catch (e) {
      const p = normalizeError(e);
      setToast({ importOf: tool, problem: p });
      trackEvent("desktop_tool_connected", `${tool}:${p.type}`);
    }
  };

  const testConnection = async (tool: string, model: string) => {
    const n = ++c.viewGeneration;
    set({ testState: "run" });
    let result: string;
    try {
      await commands.test(tool, model);
      result = "ok";
    } catch (e) {
      const p = normalizeError(e);
      result = p.type === "api" ? p.fail : "busy";
    }
    if (n !== c.viewGeneration) return;
    set({ testState: result });
    trackEvent("desktop_connection_tested", `${tool}:${result}`);
    if (result === "ok") {
      try {
        set({ balanceInfo: readBalance(await commands.balance()) });
      } catch {
        // the shown balance stays
      }
    }
  };

  const retryKeyChange = async () => {
    try {
      set({ failures: readFailures(await commands.retryKey()) });
      void refreshTools();
    } catch {
      // the failures stay as they were
    }
  };

  const checkForUpdates = async () => {
    const s = get();
    if (s.checkingUpdate || isInstalling(s)) return;
    set({ checkingUpdate: true, updateCheckFailed: false });
    try {
      const info = readUpdate(await commands.checkUpdate());
      set({
        updateInfo: info,
        updateDismissed: false,
        installState: null,
        updateCheckFailed: !info.checked && !info.available,
      });
      if (info.checked && !info.available && !info.required) setToast(text("latest"));
    } catch {
      set({ updateCheckFailed: true });
    }
    set({ checkingUpdate: false });
  };

  const startInstall = async () => {
    const s = get();
    if (isInstalling(s) || s.working) return;
    set({ updateDismissed: false, installState: "starting" });
    let done = false;
    let stop: (() => void) | null = null;
    try {
      stop = await listenUpdateProgress((e) => {
        const progress = readProgress(e.payload);
        if (!done && progress) set({ installState: progress });
      });
    } catch {
      // the install goes on without progress
    }
    try {
      await commands.installUpdate();
    } catch (e) {
      set({ installState: "failed", installFailure: typeof e === "string" ? e : "" });
    } finally {
      done = true;
      stop?.();
    }
  };

  const periodicUpdateCheck = async () => {
    const s = get();
    if (!s.updateInfo || s.updateInfo.required || s.checkingUpdate || isInstalling(s)) return;
    c.lastUpdateCheckAt = Date.now();
    try {
      const info = readUpdate(await commands.checkUpdate());
      if (!info.checked) return;
      const current = get().updateInfo;
      if (info.available && info.version !== current?.version) set({ updateDismissed: false });
      set({ updateInfo: info });
    } catch {
      // an automatic check never shows a failure
    }
  };

  const bootAndLoad = async () => {
    let boot;
    try {
      boot = readBoot(await commands.boot());
    } catch {
      set({ bootFailed: true });
      return;
    }
    set({ bootInfo: boot });
    if (boot.key) {
      set({ screen: "home" });
      void refreshAll();
    } else {
      void refreshTools();
    }
  };

  const start = () => {
    if (c.started) return;
    c.started = true;
    void bootAndLoad();
    trackEvent("desktop_app_opened");
    c.lastUpdateCheckAt = Date.now();
    commands.checkUpdate().then(
      (reply) => {
        let info;
        try {
          info = readUpdate(reply);
        } catch {
          info = NO_UPDATE;
        }
        set({ updateInfo: info });
        if (!info.required) void refreshTools();
      },
      () => set({ updateInfo: NO_UPDATE }),
    );
  };

  const onWindowFocus = () => {
    const now = Date.now();
    const s = get();
    const d = derive(s);
    if (d.hasKey && !d.updateRequired && now - c.lastFocusRefreshAt >= FOCUS_REFRESH_MIN_MS) {
      c.lastFocusRefreshAt = now;
      void refreshAll();
    }
    if (now - c.lastUpdateCheckAt >= UPDATE_FOCUS_RECHECK_MS) void periodicUpdateCheck();
  };

  return {
    navigate,
    openPage: (page) => {
      commands.open(page, get().lang).catch(() => {});
    },
    refreshTools,
    refreshModelsAndBalance,
    refreshAll,
    openConnectDialog,
    openKeyDialog: () => {
      keptAfterFailure = false;
      set({ keyInput: "", keyError: null, dialog: "key" });
    },
    submitKey,
    cancelKey,
    toggleTool,
    openTool,
    connectTool,
    updateModels,
    retryLastChange: async () => {
      const change = get().failedChange;
      set({ lastError: null, failedChange: null });
      if (!change) return refreshTools();
      if (change.kind === "restore") return runRestore(change.tool);
      return connectTool(change.tool, change.model, change.mode);
    },
    runRestore,
    restoreAllOrRemoveKey,
    runImport,
    testConnection,
    retryKeyChange,
    checkForUpdates,
    startInstall,
    setLang: (lang) => {
      // The language changes once its texts are there; of several picks the last wins.
      wantedLang = lang;
      void loadLanguage(lang).then(() => {
        if (wantedLang === lang) set({ lang });
      });
    },
    setTheme: (theme) => {
      set({ theme });
      storage.set(STORAGE_KEYS.theme, theme);
    },
    setConnectModel: (connectModel) => set({ connectModel }),
    setKeyInput: (keyInput) => set({ keyInput }),
    dismissUpdate: () => set({ updateDismissed: true }),
    clearFailures: () => set({ failures: [] }),
    clearLastError: () => set({ lastError: null, failedChange: null }),
    setDialog,
    setToast,
    start,
    onWindowFocus,
    periodicUpdateCheck,
    dispose: () => {
      clearTimeout(toastTimer);
      toastTimer = undefined;
    },
  };
}
