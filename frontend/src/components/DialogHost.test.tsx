import { act, cleanup, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AppState, DialogName } from "../app/state";
import { importedKey, storage } from "../lib/storage";
import { DialogHost } from "./DialogHost";
import { BOOT, MODELS, renderView, tool } from "./testView";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const TOOLS = [
  tool("cx", { files: ["~/.codex/config.toml", "~/.codex/auth.json"] }),
  tool("cc", { connected: true, model: "claude-sonnet-5" }),
  tool("ds", { kind: "guide" }),
  tool("ag", { kind: "guide" }),
  tool("ch", { kind: "import" }),
];
const BASE: Partial<AppState> = { bootInfo: BOOT, toolList: TOOLS, modelsByTool: MODELS };

type Case = { dialog: DialogName; state?: Partial<AppState>; title: string; buttons: string[]; text?: string[] };

const CASES: Case[] = [
  {
    dialog: "connect",
    state: { selectedTool: "cx", connectModel: "gpt-6" },
    title: "Connect Codex",
    buttons: ["Cancel", "Connect"],
    text: ["The Codex CLI and app share these settings", "~/.codex/config.toml", "~/.codex/auth.json", "Files that will change"],
  },
  { dialog: "restore", state: { selectedTool: "cc" }, title: "Restore Claude Code settings?", buttons: ["Cancel", "Restore original settings"] },
  {
    dialog: "kept",
    state: { keptChanges: ["model = \"mine\"", "env.X"] },
    title: "Restored. Kept 2 of your changes",
    buttons: ["Got it"],
    text: ["model = \"mine\"", "env.X"],
  },
  { dialog: "key", title: "Change key", buttons: ["Show", "Cancel", "Change key"], text: ["Connected tools will switch"] },
  { dialog: "remove", title: "Remove key and restore all tools?", buttons: ["Cancel", "Remove key"] },
  { dialog: "all", title: "Restore settings for all tools?", buttons: ["Cancel", "Restore all"] },
  { dialog: "import", state: { selectedTool: "ch" }, title: "Import into Cherry Studio", buttons: ["Cancel", "Import"] },
  {
    dialog: "guide",
    state: { selectedTool: "ds" },
    title: "Use Vellumcrest in DeepSeek Harness",
    buttons: ["Copy", "Setup guide", "Got it"],
    text: ["https://api.vellumcrest.ai/v1", "Provider ID vellumcrest"],
  },
  {
    dialog: "removeFail",
    state: {
      failures: [
        { tool: "cx", problem: { type: "file", error: { kind: "permission" }, file: "~/.codex/config.toml" } },
        { tool: "cc", problem: { type: "keychain" } },
      ],
    },
    title: "Codex, Claude Code wasn’t restored",
    buttons: ["Upload diagnostic logs", "Got it"],
    text: ["Codex: Nothing changed: no permission to write", "~/.codex/config.toml", "Claude Code: Nothing changed: couldn’t read or write the file"],
  },
];

const PERM_CX = { tool: "cx", problem: { type: "file", error: { kind: "permission" }, file: "~/.codex/config.toml" } } as const;
const RACE_CC = { tool: "cc", problem: { type: "file", error: { kind: "race" }, file: "~/.claude/settings.json" } } as const;

// A key removal that could not restore a tool kept the key: the dialog says so and what to
// do; the sentence that names missing write permission only where that is the cause.
const KEY_KEPT: [string, AppState["failures"], string, string][] = [
  ["one tool without permission", [PERM_CX], "Codex wasn’t restored and the key was kept", "No permission to write. The key and restore data are kept. Fix it and retry."],
  ["tools with other causes", [PERM_CX, RACE_CC], "Codex, Claude Code wasn’t restored and the key was kept", "The key and restore data are kept. Fix the problem above, then retry."],
];

describe("DialogHost", () => {
  it.each(CASES)("$dialog", ({ dialog, state, title, buttons, text }) => {
    renderView(<DialogHost />, { ...BASE, ...state, dialog });
    const d = screen.getByRole("dialog", { name: title });
    expect(within(d).getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent)).toEqual(buttons);
    for (const s of text ?? []) expect(d.textContent).toContain(s);
  });

  it.each(KEY_KEPT)("after a key removal with %s, says the key was kept", (_n, failures, title, advice) => {
    renderView(<DialogHost />, { ...BASE, dialog: "removeFail", failures, keyKept: true });
    const d = screen.getByRole("dialog", { name: title });
    expect(Array.from(d.querySelectorAll(".dbody p")).at(-1)?.textContent).toBe(advice);
    expect(d.textContent).toContain("~/.codex/config.toml");
  });

  it("shows nothing without a dialog", () => {
    const { container } = renderView(<DialogHost />, BASE);
    expect(container.innerHTML).toBe("");
  });

  it.each([
    ["all", true],
    ["kept", true],
    ["removeFail", true],
    ["connect", false],
    ["key", false],
    ["remove", false],
    ["guide", false],
  ] as const)("while an update is required, %s shows: %s", (dialog, shown) => {
    renderView(<DialogHost />, { ...BASE, dialog, updateInfo: { available: true, version: "2.0.0", required: true, checked: true } });
    expect(screen.queryByRole("dialog") !== null).toBe(shown);
  });

  it("the connect dialog's confirm waits for a model and connects with it", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, update } = renderView(<DialogHost />, { ...BASE, dialog: "connect", selectedTool: "cc", connectModel: "" });
    const confirm = screen.getByRole("button", { name: "Connect" }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    await user.selectOptions(screen.getByRole("combobox", { name: "Model" }), "claude-opus-5");
    expect(ops.setConnectModel).toHaveBeenCalledWith("claude-opus-5");
    update({ connectModel: "claude-opus-5" });
    await user.click(screen.getByRole("button", { name: "Connect" }));
    expect(ops.connectTool).toHaveBeenCalledWith("cc", "claude-opus-5", "restart");
    // opened to update the models of a tool whose model is no longer offered: it says so
    expect(screen.queryByText(/no longer offered/)).toBeNull();
    const gone = [tool("cc", { connected: true, model: "claude-old" })];
    update({ connectModel: "claude-opus-5", connectMode: "updated", toolList: gone });
    expect(screen.getByText("claude-old is no longer offered. Choose another model.")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Connect" }));
    expect(ops.connectTool).toHaveBeenLastCalledWith("cc", "claude-opus-5", "updated");
    update({ working: true });
    expect((screen.getByRole("button", { name: "Connect" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ["Escape", (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Escape}")],
    ["Cancel", (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("%s in the key dialog cancels the key check", async (_, close) => {
    const user = userEvent.setup({ delay: null });
    const { ops } = renderView(<DialogHost />, { ...BASE, dialog: "key", keyInput: "vc-new" });
    expect(document.activeElement).toBe(screen.getByLabelText("API key"));
    await close(user);
    expect(ops.cancelKey).toHaveBeenCalledTimes(1);
    expect(ops.setDialog).toBeUndefined();
  });

  it("the key dialog submits a key, not a blank field, and says when it checks", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, update } = renderView(<DialogHost />, { ...BASE, dialog: "key", keyInput: "  " });
    await user.keyboard("{Enter}");
    expect(ops.submitKey).toBeUndefined();
    update({ keyInput: "vc-new" });
    await user.click(screen.getByRole("button", { name: "Change key" }));
    expect(ops.submitKey).toHaveBeenCalledTimes(1);
    update({ keyInput: "vc-new", keyChecking: true });
    expect((screen.getByRole("button", { name: "Checking your key…" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each(["key", "remove", "all"] as const)("the %s dialog notes a Cherry Studio import", (dialog) => {
    storage.set(importedKey("ch"), "1");
    renderView(<DialogHost />, { ...BASE, dialog });
    expect(screen.getByRole("dialog").querySelector(".callout")?.textContent).toMatch(/^The key imported into Cherry Studio/);
  });

  it.each([
    ["remove", "Remove key", true],
    ["all", "Restore all", false],
  ] as const)("the %s dialog runs its flow and holds its confirm while it runs", async (dialog, label, remove) => {
    const { ops, update } = renderView(<DialogHost />, { ...BASE, dialog });
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: label }));
    expect(ops.restoreAllOrRemoveKey).toHaveBeenCalledWith(remove);
    update({ working: true });
    expect((screen.getByRole("button", { name: label }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ["ds", "https://api.vellumcrest.ai/v1"],
    ["ag", "https://api.vellumcrest.ai"],
  ])("the guide of %s copies %s and says so", async (selectedTool, address) => {
    const user = userEvent.setup({ delay: null });
    const writeText = vi.spyOn(navigator.clipboard, "writeText");
    const { ops } = renderView(<DialogHost />, { ...BASE, dialog: "guide", selectedTool });
    expect(screen.getByRole("dialog").querySelector("code")?.textContent).toBe(address);
    await user.click(screen.getByRole("button", { name: "Copy" }));
    await act(async () => {});
    expect(writeText).toHaveBeenCalledWith(address);
    expect(ops.setToast).toHaveBeenCalledWith("Copied");
    await user.click(screen.getByRole("button", { name: "Setup guide" }));
    expect(ops.openPage).toHaveBeenCalledWith(`docs-${selectedTool}`);
  });

  it("a refused copy says nothing", async () => {
    const user = userEvent.setup({ delay: null });
    vi.spyOn(navigator.clipboard, "writeText").mockRejectedValue(new Error("denied"));
    const { ops } = renderView(<DialogHost />, { ...BASE, dialog: "guide", selectedTool: "ag" });
    await user.click(screen.getByRole("button", { name: "Copy" }));
    await act(async () => {});
    expect(ops.setToast).toBeUndefined();
  });

  it("the guide address is empty until the boot reply is there", () => {
    renderView(<DialogHost />, { ...BASE, bootInfo: null, dialog: "guide", selectedTool: "ds" });
    expect(screen.getByRole("dialog").querySelector("code")?.textContent).toBe("");
  });

  it.each([
    ["Got it", (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Got it" }))],
    ["Escape", (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Escape}")],
  ])("%s in the restore-failure dialog empties the failures and closes", async (_, close) => {
    const user = userEvent.setup({ delay: null });
    const { ops } = renderView(<DialogHost />, {
      ...BASE,
      dialog: "removeFail",
      failures: [{ tool: "cc", problem: { type: "file", error: { kind: "race" }, file: "" } }],
    });
    await close(user);
    expect(ops.clearFailures).toHaveBeenCalledTimes(1);
    expect(ops.setDialog).toHaveBeenCalledWith(null);
  });

  it("a new dialog name is a fresh dialog", () => {
    const { update } = renderView(<DialogHost />, { ...BASE, dialog: "removeFail", failures: [] });
    const first = screen.getByRole("dialog");
    update({ dialog: "kept", keptChanges: ["x"] });
    expect(screen.getByRole("dialog")).not.toBe(first);
  });
});
