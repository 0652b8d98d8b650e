// The page's state, held by the application root, and the values derived from it.
import type { LanguageCode } from "../i18n/languages";
import { DEFAULT_BRAND_KEY, DEFAULT_BRAND_NAME } from "../i18n/translate";
import { isPrimaryTool, PRIMARY_TOOLS } from "../lib/catalogue";
import { KEY_FAILS } from "../lib/problems";
import { importedKey, storage } from "../lib/storage";
import type {
  AccountBalance,
  BootReply,
  ModelsReply,
  Problem,
  ToolFailure,
  ToolState,
  UpdateCheckResult,
  UpdateProgress,
} from "../lib/types";

export type Screen = "welcome" | "home" | "detail" | "settings";
export type DialogName = "connect" | "restore" | "kept" | "key" | "remove" | "all" | "import" | "guide" | "removeFail";
export type ConnectMode = "restart" | "changed" | "updated";
// "system", "light" or "dark"; a stored value of another kind is kept as it is.
export type Theme = string;
export type InstallState = null | "starting" | "failed" | UpdateProgress;
// "run", "ok", or the fail code of the last test.
export type TestState = null | string;
// A failed import, which its notice explains for the tool it was meant for.
export interface ImportFailure {
  importOf: string;
  problem: Problem;
}
// A text notice clears itself; a Problem or a failed import stays until dismissed; "" is
// no notice.
export type Toast = string | Problem | ImportFailure;
// The last connect or restore that failed, so "Retry" can run it again.
export type FailedChange =
  | { kind: "connect"; tool: string; model: string; mode: ConnectMode }
  | { kind: "restore"; tool: string };

export interface AppState {
  lang: LanguageCode;
  theme: Theme;
  bootInfo: BootReply | null;
  screen: Screen;
  dialog: DialogName | null;
  toolList: ToolState[];
  modelsByTool: ModelsReply | null;
  modelsError: string | null;
  balanceInfo: AccountBalance | null;
  updateInfo: UpdateCheckResult | null;
  checkingUpdate: boolean;
  updateCheckFailed: boolean;
  installState: InstallState;
  // Why the last install failed: the kind install_update named, or "" for another rejection.
  installFailure: string;
  updateDismissed: boolean;
  selectedTool: string;
  connectModel: string;
  // What the connect dialog's confirm does: a first connection, or the models update of a
  // connected tool whose model is no longer offered.
  connectMode: ConnectMode;
  connectNotice: ConnectMode | null;
  testState: TestState;
  lastError: Problem | null;
  failedChange: FailedChange | null;
  keptChanges: string[];
  failures: ToolFailure[];
  // The failures are a key removal's, which kept the key.
  keyKept: boolean;
  working: boolean;
  toast: Toast;
  keyInput: string;
  keyError: Problem | null;
  keyChecking: boolean;
  // Set when the start could not read the boot reply: the page cannot go on.
  bootFailed: boolean;
}

export function initialState(lang: LanguageCode, theme: Theme): AppState {
  return {
    lang,
    theme,
    bootInfo: null,
    screen: "welcome",
    dialog: null,
    toolList: [],
    modelsByTool: null,
    modelsError: null,
    balanceInfo: null,
    updateInfo: null,
    checkingUpdate: false,
    updateCheckFailed: false,
    installState: null,
    installFailure: "",
    updateDismissed: false,
    selectedTool: "cc",
    connectModel: "",
    connectMode: "restart",
    connectNotice: null,
    testState: null,
    lastError: null,
    failedChange: null,
    keptChanges: [],
    failures: [],
    keyKept: false,
    working: false,
    toast: "",
    keyInput: "",
    keyError: null,
    keyChecking: false,
    bootFailed: false,
  };
}

export interface Derived {
  updateRequired: boolean;
  // The feed offers a version to install (the rules naming one is not enough).
  updateOffered: boolean;
  installing: boolean;
  brandKey: string;
  brandName: string;
  logoPath: string;
  hasKey: boolean;
  selectedToolState: ToolState | undefined;
  usableModels: string[];
  noUsableModels: boolean;
  importedCherry: boolean;
  keyUnusable: boolean;
  isOn: (tool: ToolState) => boolean;
  switchDisabled: (tool: ToolState) => boolean;
}

export const isOn = (tool: ToolState): boolean => tool.connected && tool.flag !== "drift";

// A write tool the application connected: its settings point at the service, unless
// another app changed them since (drift, which counts as off and is ready to connect
// again). A tool whose restore data cannot be read was connected too: its files still
// point at the service.
export const listedAsConnected = (tool: ToolState): boolean =>
  tool.kind === "write" && ((tool.connected && tool.flag !== "drift") || tool.flag === "record");

// A tool there is something to show of: installed, or connected by the application.
export const isPresent = (tool: ToolState): boolean => tool.installed || tool.connected || tool.flag === "record";

export const isInstalling = (s: AppState): boolean => s.installState !== null && s.installState !== "failed";

export const hasKeyIn = (s: AppState): boolean => !!s.bootInfo?.key;

export function usableModelsOf(s: AppState, tool: string): string[] {
  return isPrimaryTool(tool) ? (s.modelsByTool?.[tool]?.models ?? []) : [];
}

export function derive(s: AppState): Derived {
  const brandKey = s.bootInfo?.brand || DEFAULT_BRAND_KEY;
  const noUsableModels =
    s.modelsByTool !== null && PRIMARY_TOOLS.every((tool) => (s.modelsByTool?.[tool]?.models ?? []).length === 0);
  return {
    updateRequired: s.updateInfo?.required === true,
    updateOffered: s.updateInfo?.available === true && s.updateInfo.checked,
    installing: isInstalling(s),
    brandKey,
    brandName: s.bootInfo?.brandName || DEFAULT_BRAND_NAME,
    logoPath: brandKey === "fennelgate" ? "/logo-fennelgate.svg" : "/logo.png",
    hasKey: hasKeyIn(s),
    selectedToolState: s.toolList.find((tool) => tool.id === s.selectedTool),
    usableModels: usableModelsOf(s, s.selectedTool),
    noUsableModels,
    importedCherry: storage.get(importedKey("ch")) === "1",
    keyUnusable: s.modelsError !== null && KEY_FAILS.includes(s.modelsError),
    isOn,
    switchDisabled: (tool) =>
      s.working ||
      tool.flag === "mdm" ||
      tool.flag === "record" ||
      (!isOn(tool) &&
        (tool.flag === "blocked" || s.modelsError !== null || s.modelsByTool === null || noUsableModels)),
  };
}

export type MainArea = "loading" | "required" | "welcome" | "home" | "detail" | "settings";

// What the main area shows, chosen on every render. A slow update check holds nothing
// back: its banner comes when it answers.
export function chooseMainArea(s: AppState, d: Derived): MainArea {
  if (!s.bootInfo) return "loading";
  if (d.updateRequired) return "required";
  if (s.screen === "welcome" || (s.screen === "detail" && !d.selectedToolState)) return "welcome";
  return s.screen;
}

// While an update is required only these dialogs show.
export const DIALOGS_WHILE_REQUIRED: readonly DialogName[] = ["all", "kept", "removeFail"];
