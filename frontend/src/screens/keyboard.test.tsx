// Every control of every screen and dialog has an accessible name from the dictionaries,
// in every language, and is reached by Tab (inside an open dialog, without leaving it).
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { AppContext } from "../app/context";
import type { AppState, DialogName } from "../app/state";
import { DialogHost } from "../components/DialogHost";
import { DiagnosticsButtonContext, useDiagnosticsUpload } from "../components/DiagnosticsUpload";
import { Toast } from "../components/Toast";
import { BOOT, MODELS, tool, viewOf } from "../components/testView";
import { LANGUAGES } from "../i18n/languages";
import { HomeView } from "./HomeView";
import { SettingsView } from "./SettingsView";
import { ToolDetailView } from "./ToolDetailView";
import { TopBar } from "./TopBar";
import { WelcomeView } from "./WelcomeView";

afterEach(cleanup);

const TOOLS = [
  tool("cc", { connected: true, model: "claude-sonnet-5", files: ["~/.claude/settings.json"] }),
  tool("cx", { connected: true, flag: "drift" }),
  tool("oc"),
  tool("cd", { installed: false }),
  tool("ch", { kind: "import" }),
  tool("ds", { kind: "guide" }),
  tool("ag", { kind: "guide", installed: false }),
];
const STATE: Partial<AppState> = {
  bootInfo: BOOT,
  toolList: TOOLS,
  modelsByTool: MODELS,
  balanceInfo: { amount: 0, currency: "USD" },
  updateInfo: { available: true, version: "1.2.0", required: false, checked: true },
  testState: "net",
  failures: [{ tool: "cx", problem: { type: "file", error: { kind: "race" }, file: "~/.codex/config.toml" } }],
  keptChanges: ["model"],
  toast: { type: "keychain" },
};

type View = ReturnType<typeof viewOf>;

function Page({ view, screen }: { view: View; screen: string }) {
  const diagnostics = useDiagnosticsUpload(view.t, view.lang, () => Promise.resolve("ok"));
  return (
    <AppContext.Provider value={view}>
      <DiagnosticsButtonContext.Provider value={diagnostics.button}>
        <Screen view={view} screen={screen} />
      </DiagnosticsButtonContext.Provider>
    </AppContext.Provider>
  );
}

function Screen({ view, screen }: { view: View; screen: string }) {
  const detail = view.selectedToolState;
  return (
    <div className="app">
      {screen === "welcome" ? (
        <WelcomeView />
      ) : (
        <>
          <TopBar />
          {screen === "home" ? <HomeView /> : null}
          {screen === "settings" ? <SettingsView /> : null}
          {screen === "detail" && detail ? <ToolDetailView tool={detail} /> : null}
        </>
      )}
      <DialogHost />
      <Toast />
    </div>
  );
}

type Setup = { name: string; screen: string; state: Partial<AppState> };
const SCREENS: Setup[] = [
  { name: "welcome", screen: "welcome", state: { bootInfo: { ...BOOT, key: null, keychainError: true } } },
  { name: "home", screen: "home", state: {} },
  { name: "detail", screen: "detail", state: { selectedTool: "cc" } },
  { name: "missing tool", screen: "detail", state: { selectedTool: "cd" } },
  { name: "settings", screen: "settings", state: { updateCheckFailed: true } },
];
const DIALOGS: [DialogName, Partial<AppState>][] = [
  ["connect", { selectedTool: "cc", connectModel: "claude-sonnet-5" }],
  ["restore", { selectedTool: "cc" }],
  ["kept", {}],
  ["key", { keyInput: "vc-x" }],
  ["remove", {}],
  ["all", {}],
  ["import", { selectedTool: "ch" }],
  ["guide", { selectedTool: "ds" }],
  ["removeFail", {}],
];
const SETUPS: Setup[] = [
  ...SCREENS,
  ...DIALOGS.map(([dialog, state]) => ({ name: `dialog ${dialog}`, screen: "home", state: { ...state, dialog } })),
];

const CONTROLS = "button, select, input, [role=switch]";

function mount(setup: Setup, lang: string) {
  const view = viewOf({ ...STATE, ...setup.state, screen: setup.screen as AppState["screen"], lang: lang as AppState["lang"] });
  return render(<Page view={view} screen={setup.screen} />);
}

const usable = (root: ParentNode) =>
  Array.from(root.querySelectorAll<HTMLElement>(CONTROLS)).filter(
    (el) => !(el as HTMLButtonElement).disabled && !el.closest("[hidden]"),
  );

describe("every control has a name", () => {
  for (const { code } of LANGUAGES) {
    it.each(SETUPS)(`${code}: $name`, (setup) => {
      mount(setup, code);
      const blank = (name: string) => name.trim() === "";
      const nameless = ["button", "switch", "combobox", "textbox"]
        .flatMap((role) => screen.queryAllByRole(role, { name: blank }))
        .map((el) => el.outerHTML.slice(0, 120));
      expect(nameless).toEqual([]);
      // A masked field has no role; its label names it.
      for (const input of document.querySelectorAll("input")) expect(input.labels?.length).toBeGreaterThan(0);
      expect(screen.getAllByRole("button").length).toBeGreaterThan(0);
    });
  }
});

describe("Tab reaches every control", () => {
  it.each(SETUPS)("$name", async (setup) => {
    const user = userEvent.setup({ delay: null });
    mount(setup, "en");
    const dialog = document.querySelector("dialog");
    const want = usable(dialog ?? document.body);
    const seen = new Set<Element>();
    for (let i = 0; i < want.length * 2 + 2; i++) {
      await user.tab();
      if (document.activeElement) seen.add(document.activeElement);
      if (dialog) expect(dialog.contains(document.activeElement)).toBe(true);
    }
    expect(want.filter((el) => !seen.has(el)).map((el) => el.outerHTML.slice(0, 120))).toEqual([]);
  });
});
