import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { AppState, FailedChange } from "../app/state";
import type { Problem, ToolState } from "../lib/types";
import { TestResultRow } from "./TestResultRow";
import { ToolStatusBanner } from "./ToolStatusBanner";
import { MODELS, renderView, tool } from "./testView";

afterEach(cleanup);

const LONG = `/home/u/${"deep/".repeat(98)}settings.json`;
const permProblem: Problem = { type: "file", error: { kind: "permission" }, file: LONG };

type Case = {
  name: string;
  tool: ToolState;
  state?: Partial<AppState>;
  role: "alert" | "status" | null;
  title?: string;
  body?: string | null;
  buttons?: string[];
};

const CASES: Case[] = [
  { name: "nothing to say", tool: tool("cc", { connected: true, model: "claude-a" }), role: null },
  {
    name: "a failed connect that is not a file problem",
    tool: tool("cc"),
    state: { lastError: { type: "api", fail: "net" } },
    role: "alert",
    title: "Can’t reach Vellumcrest. Check your network or proxy, then retry.",
    body: null,
    buttons: ["Upload diagnostic logs"],
  },
  {
    name: "a first connection",
    tool: tool("cx", { connected: true }),
    state: { connectNotice: "restart" },
    role: "status",
    title: "Connected. Restart Codex",
    body: null,
    buttons: [],
  },
  {
    name: "new models for a connected tool",
    tool: tool("cc", { connected: true, outdated: true, model: "claude-a" }),
    role: "status",
    title: "New models available",
    body: "Vellumcrest has new models. Update to choose them in Claude Code.",
    buttons: ["Update models"],
  },
  {
    name: "a file problem of the last connect, with the path after the body",
    tool: tool("gm"),
    state: { lastError: permProblem },
    role: "alert",
    title: "Nothing changed: no permission to write",
    body: `Grant write permission for the file below, then retry. ${LONG}`,
    buttons: ["Retry", "Upload diagnostic logs"],
  },
  {
    name: "a parse problem with a line",
    tool: tool("cx", { flag: "parse", detail: "~/.codex/config.toml", line: 7 }),
    role: "alert",
    title: "Nothing changed: the settings file can’t be read",
    body: "~/.codex/config.toml has an error on line 7. Fix it and retry.",
    buttons: ["Retry", "Upload diagnostic logs"],
  },
  {
    name: "a parse problem without a line",
    tool: tool("cx", { flag: "parse", detail: "~/.codex/config.toml", line: 0 }),
    role: "alert",
    title: "Nothing changed: the settings file can’t be read",
    body: "~/.codex/config.toml isn’t in the expected format. Check it and retry.",
    buttons: ["Retry", "Upload diagnostic logs"],
  },
  {
    name: "a tool managed by the organization",
    tool: tool("cc", { flag: "mdm" }),
    role: "status",
    title: "Managed by your organization",
    body: null,
    buttons: [],
  },
  {
    name: "another service",
    tool: tool("oc", { flag: "other", detail: "api.example.com" }),
    state: { modelsByTool: MODELS },
    role: "status",
    title: "Connected to another service",
    body: "Using api.example.com. Restoring later switches back to it.",
    buttons: ["Use Vellumcrest"],
  },
  {
    name: "settings changed by another app",
    tool: tool("cc", { flag: "drift", connected: true }),
    state: { modelsByTool: MODELS },
    role: "status",
    title: "Settings were changed by another app",
    body: "Claude Code is no longer using Vellumcrest.",
    buttons: ["Reconnect"],
  },
  {
    name: "unreadable restore data",
    tool: tool("cc", { flag: "record", connected: true }),
    role: "alert",
    title: "Restore data can’t be read",
    body: "To protect your settings, changes to this tool are paused. Contact support.",
    buttons: ["Upload diagnostic logs"],
  },
  {
    name: "a tool blocked for this version",
    tool: tool("cc", { flag: "blocked" }),
    state: { updateInfo: { available: false, version: "", required: false, checked: true } },
    role: "status",
    title: "Connecting is paused for this version",
    body: "This version has a problem writing this tool’s settings.",
    buttons: ["Upload diagnostic logs"],
  },
  {
    name: "a connected tool blocked for this version",
    tool: tool("cc", { flag: "blocked", connected: true }),
    state: { updateInfo: { available: false, version: "", required: false, checked: true } },
    role: "status",
    title: "Connecting is paused for this version",
    body: "This version has a problem writing this tool’s settings. Restore still works.",
    buttons: ["Upload diagnostic logs"],
  },
  {
    // a refused model is not a disk problem
    name: "a model the service no longer offers",
    tool: tool("oc", { connected: true, model: "claude-old" }),
    state: {
      lastError: { type: "refused" },
      failedChange: { kind: "connect", tool: "oc", model: "claude-old", mode: "updated" },
    },
    role: "alert",
    title: "claude-old is no longer offered. Choose another model.",
    body: null,
    buttons: ["Upload diagnostic logs"],
  },
  {
    name: "a tool that kept the old key",
    tool: tool("oc", { connected: true, model: "claude-a", flag: "old_key", detail: "~/.config/opencode/opencode.json" }),
    role: "alert",
    title: "Still uses the old key",
    body: "~/.config/opencode/opencode.json still holds the old key. Retry to switch OpenCode to the new key.",
    buttons: ["Retry", "Upload diagnostic logs"],
  },
];

describe("ToolStatusBanner", () => {
  it.each(CASES)("$name", ({ tool: state, state: app, role, title, body, buttons }) => {
    const { container } = renderView(<ToolStatusBanner tool={state} />, app);
    if (role === null) {
      expect(container.innerHTML).toBe("");
      return;
    }
    const banner = screen.getByRole(role);
    expect(banner.querySelector("strong")?.textContent).toBe(title);
    expect(banner.querySelector(".banner-body")?.textContent ?? null).toBe(body);
    expect(Array.from(banner.querySelectorAll("button")).map((b) => b.textContent)).toEqual(buttons);
  });

  const MODEL_CHANGE: FailedChange = { kind: "connect", tool: "gm", model: "gemini-b", mode: "changed" };
  const FIRST_CONNECT: FailedChange = { kind: "connect", tool: "gm", model: "gemini-b", mode: "restart" };
  const RESTORE: FailedChange = { kind: "restore", tool: "gm" };
  // A failed change runs again once the user fixed the file; a first connection goes
  // through its dialog again; a problem of the tool's own state is read again.
  it.each([
    { name: "of a first connection", connected: false, fromError: true, change: FIRST_CONNECT, reopens: true, reruns: false },
    { name: "of a model change", connected: true, fromError: true, change: MODEL_CHANGE, reruns: true, reopens: false },
    { name: "of a restore", connected: true, fromError: true, change: RESTORE, reruns: true, reopens: false },
    { name: "of the tool's own state", connected: false, fromError: false, change: null, reruns: false, reopens: false },
  ])("Retry of a file problem $name", async ({ connected, fromError, change, reruns, reopens }) => {
    const subject = fromError ? tool("gm", { connected }) : tool("gm", { connected, flag: "race", detail: "~/.gemini/.env" });
    const { ops } = renderView(<ToolStatusBanner tool={subject} />, {
      lastError: fromError ? permProblem : null,
      failedChange: change,
    });
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Retry" }));
    expect(ops.retryLastChange?.mock.calls.length ?? 0).toBe(reruns ? 1 : 0);
    expect(ops.clearLastError?.mock.calls.length ?? 0).toBe(reruns ? 0 : 1);
    expect(ops.refreshTools?.mock.calls.length ?? 0).toBe(reruns ? 0 : 1);
    expect(ops.openConnectDialog?.mock.calls ?? []).toEqual(reopens ? [["gm"]] : []);
  });

  it("Update models hands the tool to the models update and is held while models failed", async () => {
    const subject = tool("cc", { connected: true, outdated: true, model: "claude-a" });
    const { ops, update } = renderView(<ToolStatusBanner tool={subject} />);
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Update models" }));
    expect(ops.updateModels).toHaveBeenCalledWith(subject);
    update({ modelsError: "net" });
    expect((screen.getByRole("button", { name: "Update models" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("leaves a tool that kept the old key to the key change's banner while that names it", () => {
    const subject = tool("oc", { connected: true, flag: "old_key", detail: "~/.config/opencode/opencode.json" });
    const failures = [{ tool: "oc", problem: permProblem }];
    const { container, update } = renderView(<ToolStatusBanner tool={subject} />, { failures });
    expect(container.innerHTML).toBe("");
    update({ failures: [{ tool: "cx", problem: permProblem }] });
    expect(screen.getByRole("alert").querySelector("strong")?.textContent).toBe("Still uses the old key");
  });

  it("Retry of a tool that kept the old key applies the key again", async () => {
    const subject = tool("oc", { connected: true, flag: "old_key", detail: "~/.config/opencode/opencode.json" });
    const { ops, update } = renderView(<ToolStatusBanner tool={subject} />);
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Retry" }));
    expect(ops.retryKeyChange).toHaveBeenCalledTimes(1);
    update({ working: true });
    expect((screen.getByRole("button", { name: "Retry" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("TestResultRow", () => {
  it.each([
    { state: null, role: null },
    { state: "run", role: null },
    { state: "ok", role: "status", title: "Connection works", note: /^Network, key, balance and model all work/, buttons: [] },
    { state: "bad", role: "alert", title: "Key no longer works", note: /^It may have been deleted/, buttons: ["Change key", "Upload diagnostic logs"] },
    { state: "quota", role: "alert", title: "Key no longer works", note: /^This key has reached its limit/, buttons: ["Change key", "Upload diagnostic logs"] },
    { state: "balance", role: "alert", title: "Insufficient balance", note: /^Settings are kept/, buttons: ["Top up", "Upload diagnostic logs"] },
    { state: "model", role: "alert", title: "This model is unavailable", note: /^Choose another model/, buttons: ["Upload diagnostic logs"] },
    { state: "net", role: "alert", title: "Can’t reach Vellumcrest", note: /^Check your network/, buttons: ["Retry", "Upload diagnostic logs"] },
    { state: "busy", role: "alert", title: "Service is busy", note: /^Try again later/, buttons: ["Retry", "Upload diagnostic logs"] },
  ])("test state $state", ({ state, role, title, note, buttons }) => {
    const { container } = renderView(<TestResultRow tool={tool("cc", { connected: true, model: "claude-a" })} />, { testState: state });
    if (role === null) {
      expect(container.innerHTML).toBe("");
      return;
    }
    const row = screen.getByRole(role);
    expect(row.querySelector(".nm")?.textContent).toBe(title);
    expect(row.querySelector(".sub")?.textContent).toMatch(note!);
    expect(Array.from(row.querySelectorAll("button")).map((b) => b.textContent)).toEqual(buttons);
  });

  it("runs the test again with the tool's model, and opens the top-up page", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, update } = renderView(<TestResultRow tool={tool("cc", { connected: true })} />, { testState: "net" });
    await user.click(screen.getByRole("button", { name: "Retry" }));
    expect(ops.testConnection).toHaveBeenCalledWith("cc", "");
    update({ testState: "balance" });
    await user.click(screen.getByRole("button", { name: "Top up" }));
    expect(ops.openPage).toHaveBeenCalledWith("workspace");
  });
});
