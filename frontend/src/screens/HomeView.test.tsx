import { cleanup, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { AppState } from "../app/state";
import { BOOT, MODELS, renderView, tool } from "../components/testView";
import { AccountBanner } from "./AccountBanner";
import { HomeView } from "./HomeView";

afterEach(cleanup);

const TOOLS = [
  tool("cc", { connected: true, model: "claude-sonnet-5" }),
  tool("cx", { connected: true, flag: "drift" }),
  tool("oc"),
  tool("cd", { installed: false }),
  tool("km", { connected: true, outdated: true, model: "kimi-k3" }),
  tool("ch", { kind: "import" }),
  tool("ag", { kind: "guide", installed: false }),
  tool("ds", { kind: "guide" }),
  tool("gm", { flag: "parse", line: 3, detail: "~/.gemini/settings.json" }),
];
const HOME: Partial<AppState> = { bootInfo: BOOT, screen: "home", toolList: TOOLS, modelsByTool: MODELS };

const groupOf = (heading: string) => screen.getByRole("heading", { name: heading }).closest("section")!;
const rowOf = (name: string) => screen.getByText(name, { selector: ".nm" }).closest("li")!;
const names = (section: HTMLElement) => Array.from(section.querySelectorAll(".nm, .chip-name")).map((n) => n.textContent);

describe("HomeView", () => {
  it("lists the tools in their groups, in the reply's order", () => {
    renderView(<HomeView />, HOME);
    expect(names(groupOf("Connected"))).toEqual(["Claude Code", "Kimi Code"]);
    expect(names(groupOf("Ready to connect"))).toEqual(["Codex", "OpenCode", "Gemini CLI"]);
    expect(names(groupOf("Import or follow a guide"))).toEqual(["Cherry Studio", "DeepSeek Harness"]);
    expect(names(groupOf("Not installed"))).toEqual(["Claude Desktop", "Antigravity"]);
    expect(screen.getByText("2 connected · restart a tool to apply changes")).toBeTruthy();
  });

  // The subtitle counts what "Connected" lists: a tool another app took back from the
  // service is ready to connect again; one whose restore data cannot be read still points
  // at the service; one whose file has a problem is still connected.
  it.each<[string, ReturnType<typeof tool>, string, string]>([
    ["settings changed by another app", tool("cx", { connected: true, flag: "drift" }), "Ready to connect", "0 connected"],
    ["restore data that cannot be read", tool("oc", { flag: "record" }), "Connected", "1 connected"],
    ["restore data that cannot be read, the tool uninstalled", tool("oc", { installed: false, flag: "record" }), "Connected", "1 connected"],
    ["a file that cannot be read", tool("gm", { connected: true, flag: "parse", line: 2 }), "Connected", "1 connected"],
    ["the old key", tool("oc", { connected: true, flag: "old_key" }), "Connected", "1 connected"],
  ])("lists a tool with %s where the count agrees", (_n, subject, group, count) => {
    renderView(<HomeView />, { ...HOME, toolList: [subject] });
    expect(names(groupOf(group))).toEqual([subject.id === "cx" ? "Codex" : subject.id === "oc" ? "OpenCode" : "Gemini CLI"]);
    expect(screen.getByText(`${count} · restart a tool to apply changes`)).toBeTruthy();
  });

  it("shows each write tool's status and a switch that follows isOn", () => {
    renderView(<HomeView />, HOME);
    const line = (name: string) => rowOf(name).querySelector(".status-line")!;
    expect(line("Claude Code").textContent).toBe("claude-sonnet-5");
    expect(line("Codex").textContent).toBe("Settings were changed by another app");
    expect(line("Codex").className).toContain("status-error");
    expect(line("Kimi Code").textContent).toBe("kimi-k3 · New models available");
    expect(line("OpenCode").textContent).toBe("Installed · not connected");
    expect(screen.getByRole("switch", { name: "Claude Code" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByRole("switch", { name: "Codex" }).getAttribute("aria-checked")).toBe("false");
    expect(screen.queryByRole("switch", { name: "Cherry Studio" })).toBeNull();
  });

  it("runs the row's operations", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops } = renderView(<HomeView />, HOME);
    await user.click(screen.getByRole("switch", { name: "OpenCode" }));
    await user.click(rowOf("OpenCode").querySelector(".chevron")!);
    await user.click(rowOf("Claude Code").querySelector(".tool-name")!);
    await user.click(screen.getByRole("button", { name: "Import" }));
    await user.click(screen.getByRole("button", { name: "How to connect" }));
    await user.click(screen.getByRole("button", { name: "Antigravity" }));
    await user.click(within(groupOf("Not installed")).getAllByRole("button", { name: "Install" })[0]);
    expect(ops.toggleTool.mock.calls.map(([x]) => x.id)).toEqual(["oc", "ch", "ds"]);
    expect(ops.openTool.mock.calls.map(([x]) => x.id)).toEqual(["oc", "cc", "ag"]);
    expect(ops.openPage).toHaveBeenCalledWith("install-cd");
  });

  it("rescans and says so", async () => {
    const { ops } = renderView(<HomeView />, HOME);
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Scan again" }));
    expect(ops.refreshAll).toHaveBeenCalledTimes(1);
    expect(ops.setToast).toHaveBeenCalledWith("Scan again ✓");
  });

  it("holds the import button while the key is unusable", () => {
    renderView(<HomeView />, { ...HOME, modelsError: "expired" });
    expect((screen.getByRole("button", { name: "Import" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "How to connect" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ["an available update", { updateInfo: { available: true, version: "1.2.0", required: false, checked: true } }, true],
    ["a dismissed update", { updateInfo: { available: true, version: "1.2.0", required: false, checked: true }, updateDismissed: true }, false],
    [
      "an install under way",
      {
        updateInfo: { available: true, version: "1.2.0", required: false, checked: true },
        updateDismissed: true,
        installState: "starting" as const,
      },
      true,
    ],
    ["no update", {}, false],
  ])("shows the update banner for %s: %s", (_, state, shown) => {
    renderView(<HomeView />, { ...HOME, ...state });
    expect(screen.queryByRole("button", { name: "Update now" }) !== null).toBe(shown);
  });
});

describe("AccountBanner", () => {
  const failures = [
    { tool: "cx", problem: { type: "file" as const, error: { kind: "permission" as const }, file: "~/.codex/auth.json" } },
    { tool: "oc", problem: { type: "file" as const, error: { kind: "permission" as const }, file: "~/.opencode.json" } },
    { tool: "km", problem: { type: "keychain" as const } },
  ];
  type Case = { name: string; state: Partial<AppState>; title: string | null; body?: string | null; buttons?: string[] };
  const CASES: Case[] = [
    {
      name: "tools that kept the old key come first",
      state: { failures, modelsError: "bad" },
      title: "Couldn’t switch Codex, OpenCode, Kimi Code to the new key",
      body:
        "These tools still use the old key." +
        " Codex: No permission to write. ~/.codex/auth.json" +
        " OpenCode: No permission to write. ~/.opencode.json" +
        " Kimi Code: Couldn’t read or write the file.",
      buttons: ["Got it", "Retry", "Upload diagnostic logs"],
    },
    {
      name: "a key that no longer works",
      state: { modelsError: "bad" },
      title: "Key no longer works",
      body: "It may have been deleted, disabled or expired. Changing it updates your connected tools.",
      buttons: ["Open Workspace", "Change key", "Upload diagnostic logs"],
    },
    {
      name: "a disabled key",
      state: { modelsError: "off" },
      title: "Key no longer works",
      body: "This key is disabled. Enable it in Workspace or use another one.",
      buttons: ["Open Workspace", "Change key", "Upload diagnostic logs"],
    },
    {
      name: "no network",
      state: { modelsError: "net" },
      title: "Can’t reach Vellumcrest",
      body: "Check your network or proxy, then retry. You can still restore tool settings.",
      buttons: ["Retry", "Upload diagnostic logs"],
    },
    {
      name: "a busy service",
      state: { modelsError: "busy" },
      title: "Service is busy",
      body: "Try again later. Settings are unaffected.",
      buttons: ["Retry", "Upload diagnostic logs"],
    },
    {
      name: "no usable models",
      state: { modelsByTool: Object.fromEntries(Object.keys(MODELS).map((k) => [k, { models: [], default: null }])) },
      title: "No models are available for this key",
      body: "Check the key’s model access in Workspace, or change the key.",
      buttons: ["Open Workspace", "Change key"],
    },
    {
      name: "a balance of exactly 0",
      state: { balanceInfo: { amount: 0, currency: "USD" } },
      title: "Your balance is 0. Top up to call models.",
      body: null,
      buttons: ["Top up"],
    },
    { name: "a balance of -0", state: { balanceInfo: { amount: -0, currency: "USD" } }, title: "Your balance is 0. Top up to call models." },
    // a debt is not a balance of 0: the banner names the amount the top bar shows
    {
      name: "a negative balance",
      state: { balanceInfo: { amount: -7.5, currency: "USD" } },
      title: "Your balance is -$7.50. Top up to call models.",
      body: null,
      buttons: ["Top up"],
    },
    {
      name: "a negative balance without a currency",
      state: { balanceInfo: { amount: -12.345, currency: "" } },
      title: "Your balance is -12.35. Top up to call models.",
    },
    { name: "a positive balance", state: { balanceInfo: { amount: 1e300, currency: "USD" } }, title: null },
    { name: "a balance that failed to load", state: { balanceInfo: null }, title: null },
  ];

  it.each(CASES)("$name", ({ state, title, body, buttons }) => {
    const { container } = renderView(<AccountBanner />, { modelsByTool: MODELS, ...state });
    if (title === null) {
      expect(container.innerHTML).toBe("");
      return;
    }
    const banner = container.querySelector(".banner")!;
    expect(banner.querySelector("strong")?.textContent).toBe(title);
    if (body !== undefined) expect(banner.querySelector(".banner-body")?.textContent ?? null).toBe(body);
    if (buttons) expect(Array.from(banner.querySelectorAll("button")).map((b) => b.textContent)).toEqual(buttons);
  });

  it("Got it on the failures reveals the unusable-key banner", async () => {
    const { ops, update } = renderView(<AccountBanner />, { modelsByTool: MODELS, failures, modelsError: "expired" });
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Got it" }));
    expect(ops.clearFailures).toHaveBeenCalledTimes(1);
    update({ failures: [] });
    expect(screen.getByRole("alert").querySelector("strong")?.textContent).toBe("Key no longer works");
  });

  it("Retry re-applies the key and is held while an operation runs", async () => {
    const { ops, update } = renderView(<AccountBanner />, { failures });
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Retry" }));
    expect(ops.retryKeyChange).toHaveBeenCalledTimes(1);
    update({ working: true });
    expect((screen.getByRole("button", { name: "Retry" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
