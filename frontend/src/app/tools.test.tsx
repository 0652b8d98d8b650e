import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { err, ok, removeBridge, type Answer } from "../test/fakeBridge";
import { backEnd, started, tool } from "../test/fixtures";
import { run, settle } from "../test/mountApp";

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  removeBridge();
});

const PERM = { type: "file", error: { kind: "permission" }, file: "~/.codex/config.toml" };

describe("connectTool", () => {
  it.each<[string, "restart" | "changed" | "updated", Answer, Record<string, unknown>, unknown, unknown, string]>([
    ["a first connection", "restart", ok(null), { tool: "cx", model: "gpt-6" }, "restart", null, "desktop_tool_connected cx:ok"],
    ["a model change", "changed", ok(null), { tool: "cx", model: "gpt-6", updateModel: true }, "changed", null, "desktop_tool_connected cx:ok"],
    ["a models update", "updated", ok(null), { tool: "cx", model: "gpt-6", updateModel: true }, "updated", null, "desktop_tool_connected cx:ok"],
    ["a file it may not write", "restart", err(PERM), { tool: "cx", model: "gpt-6" }, null, PERM, "desktop_tool_connected cx:file"],
    ["a blocked tool", "changed", err({ type: "blocked" }), { tool: "cx", model: "gpt-6", updateModel: true }, null, { type: "blocked" }, "desktop_tool_connected cx:blocked"],
  ])("%s", async (_n, mode, answer, args, notice, lastError, tracked) => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().openConnectDialog("cx"));
    const connect = bridge.later("connect");
    await run(() => app.view().connectTool("cx", "gpt-6", mode));
    // while it runs: the detail screen of the tool, the dialog closed, everything waiting
    expect(app.view()).toMatchObject({ working: true, screen: "detail", selectedTool: "cx", dialog: null, testState: null });
    await act(async () => ("ok" in answer ? connect.resolve(answer.ok) : connect.reject((answer as { err: unknown }).err)));
    await settle();
    expect(bridge.calls[0]).toEqual({ cmd: "connect", args });
    expect(bridge.names()).toEqual(["connect", "tools"]);
    expect(bridge.tracked()).toEqual([tracked]);
    expect(app.view()).toMatchObject({ working: false, connectNotice: notice, lastError });
  });

  it("clears the last error, test result and notice when it starts", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("connect", err(PERM));
    await run(() => app.view().connectTool("cx", "gpt-6", "restart"));
    bridge.on("test", ok(null));
    await run(() => app.view().testConnection("cx", "gpt-6"));
    expect(app.view().testState).toBe("ok");
    bridge.later("connect");
    await run(() => app.view().connectTool("cx", "gpt-6", "changed"));
    expect(app.view()).toMatchObject({ lastError: null, testState: null, connectNotice: null });
  });
});

describe("a model the service no longer offers", () => {
  it("is updated with the tool's model while it is offered", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().updateModels(tool("cc", { connected: true, outdated: true, model: "claude-sonnet-5" })));
    expect(bridge.calls[0]).toEqual({ cmd: "connect", args: { tool: "cc", model: "claude-sonnet-5", updateModel: true } });
    expect(app.view()).toMatchObject({ connectNotice: "updated", dialog: null });
  });

  it("is never sent again: the connect dialog offers the tool's default, and its confirm updates the models", async () => {
    const withdrawn = tool("cc", { connected: true, outdated: true, model: "claude-withdrawn" });
    const bridge = backEnd().on("tools", ok([withdrawn]));
    const app = await started(bridge);
    await run(() => app.view().updateModels(withdrawn));
    expect(bridge.names()).toEqual([]);
    expect(app.view()).toMatchObject({ dialog: "connect", selectedTool: "cc", connectModel: "claude-opus-5", connectMode: "updated" });
    // any other way into the dialog is a first connection
    await run(() => app.view().openConnectDialog("cx"));
    expect(app.view()).toMatchObject({ connectMode: "restart" });
  });

  it("refused, reads the models again and keeps the change to name it", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("connect", err({ type: "refused" }));
    await run(() => app.view().connectTool("cc", "claude-withdrawn", "changed"));
    expect(bridge.names()).toContain("models");
    expect(app.view()).toMatchObject({
      lastError: { type: "refused" },
      failedChange: { kind: "connect", tool: "cc", model: "claude-withdrawn", mode: "changed" },
    });
  });
});

describe("retryLastChange", () => {
  it.each<[string, () => [string, Answer], (v: ReturnType<Awaited<ReturnType<typeof started>>["view"]>) => unknown, Record<string, unknown>]>([
    ["runs a failed model change again", () => ["connect", err(PERM)], (v) => v.connectTool("cc", "claude-opus-5", "changed"), { cmd: "connect", args: { tool: "cc", model: "claude-opus-5", updateModel: true } }],
    ["runs a failed restore again", () => ["restore", err(PERM)], (v) => v.runRestore("cc"), { cmd: "restore", args: { tool: "cc" } }],
  ])("%s", async (_n, failing, change, call) => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on(...failing());
    await run(() => change(app.view()));
    expect(app.view().lastError).toEqual(PERM);
    // the user fixed the file
    bridge.on("connect", ok(null)).on("restore", ok([]));
    bridge.clear();
    await run(() => app.view().retryLastChange());
    expect(bridge.calls[0]).toEqual(call);
    expect(app.view()).toMatchObject({ lastError: null, failedChange: null, working: false });
  });

  it("with nothing failed, reads the tools again", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().retryLastChange());
    expect(bridge.names()).toEqual(["tools"]);
  });

  it.each<[string, (v: ReturnType<Awaited<ReturnType<typeof started>>["view"]>) => unknown]>([
    ["leaving the screen", (v) => v.navigate("home")],
    ["a retry that clears the problem by hand", (v) => v.clearLastError()],
  ])("forgets the failed change on %s", async (_n, forget) => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("connect", err(PERM));
    await run(() => app.view().connectTool("cc", "claude-opus-5", "changed"));
    await run(() => forget(app.view()));
    expect(app.view().failedChange).toBeNull();
  });
});

describe("runRestore", () => {
  it.each<[string, Answer, Record<string, unknown>, string]>([
    ["with nothing kept shows a notice", ok([]), { dialog: null, toast: "Claude Code settings restored", screen: "home", lastError: null }, "desktop_tool_restored cc:ok"],
    ["with kept changes opens the kept dialog", ok(["model", "env.FOO"]), { dialog: "kept", keptChanges: ["model", "env.FOO"], toast: "", screen: "home" }, "desktop_tool_restored cc:ok"],
    ["that fails shows the tool's problem", err(PERM), { dialog: null, screen: "detail", selectedTool: "cc", lastError: PERM, toast: "" }, "desktop_tool_restored cc:file"],
    ["with an unreadable reply counts as done", ok({ kept: 1 }), { dialog: null, toast: "Claude Code settings restored" }, "desktop_tool_restored cc:ok"],
  ])("%s", async (_n, answer, state, tracked) => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().navigate("home"));
    await run(() => app.view().setDialog("restore"));
    bridge.on("restore", answer);
    await run(() => app.view().runRestore("cc"));
    expect(bridge.calls[0]).toEqual({ cmd: "restore", args: { tool: "cc" } });
    expect(bridge.names()).toEqual(["restore", "tools"]);
    expect(bridge.tracked()).toEqual([tracked]);
    expect(app.view()).toMatchObject({ ...state, working: false });
  });
});

describe("runImport", () => {
  it.each<[string, Answer, unknown, string, string | null]>([
    ["hands the link over and remembers it", ok(null), "Sent to Cherry Studio. Confirm in its window", "desktop_tool_connected ch:import", "1"],
    [
      "shows a failure as a notice that names the tool",
      err({ type: "api", fail: "bad" }),
      { importOf: "ch", problem: { type: "api", fail: "bad" } },
      "desktop_tool_connected ch:api",
      null,
    ],
    [
      "shows a link nothing opened as a notice that names the tool",
      err({ type: "refused" }),
      { importOf: "ch", problem: { type: "refused" } },
      "desktop_tool_connected ch:refused",
      null,
    ],
  ])("%s", async (_n, answer, toast, tracked, stored) => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().setDialog("import"));
    bridge.on("import_tool", answer);
    await run(() => app.view().runImport("ch"));
    expect(bridge.calls[0]).toEqual({ cmd: "import_tool", args: { tool: "ch" } });
    expect(bridge.names()).toEqual(["import_tool"]);
    expect(bridge.tracked()).toEqual([tracked]);
    expect(app.view()).toMatchObject({ dialog: null, toast, working: false });
    expect(localStorage.getItem("imported-ch")).toBe(stored);
    expect(app.view().importedCherry).toBe(stored === "1");
  });
});

describe("testConnection", () => {
  it.each<[string, Answer, string, boolean]>([
    ["passes and fetches the balance again", ok(null), "ok", true],
    ["names the fail code of a service refusal", err({ type: "api", fail: "balance" }), "balance", false],
    ["reads a key the service refuses", err({ type: "api", fail: "expired" }), "expired", false],
    ["reads any other problem as busy", err({ type: "keychain" }), "busy", false],
    ["reads a bare text as busy", err("nope"), "busy", false],
  ])("%s", async (_n, answer, result, balance) => {
    const bridge = backEnd();
    const app = await started(bridge);
    const test = bridge.later("test");
    bridge.on("balance", ok({ amount: 3, currency: "EUR" }));
    await run(() => app.view().testConnection("cc", "claude-sonnet-5"));
    expect(app.view().testState).toBe("run");
    await act(async () => ("ok" in answer ? test.resolve(answer.ok) : test.reject((answer as { err: unknown }).err)));
    await settle();
    expect(bridge.calls[0]).toEqual({ cmd: "test", args: { tool: "cc", model: "claude-sonnet-5" } });
    expect(bridge.names()).toEqual(balance ? ["test", "balance"] : ["test"]);
    expect(bridge.tracked()).toEqual([`desktop_connection_tested cc:${result}`]);
    expect(app.view().testState).toBe(result);
    expect(app.view().balanceInfo).toEqual(balance ? { amount: 3, currency: "EUR" } : { amount: 12.5, currency: "USD" });
  });

  it.each<[string, (v: ReturnType<Awaited<ReturnType<typeof started>>["view"]>) => unknown]>([
    ["the user went back home", (v) => v.navigate("home")],
    ["another test started", (v) => v.testConnection("cc", "claude-opus-5")],
    ["a connect began", (v) => v.connectTool("cc", "claude-opus-5", "changed")],
    ["a restore began", (v) => v.runRestore("cc")],
  ])("drops an answer that arrives after %s", async (_n, leave) => {
    const bridge = backEnd();
    const app = await started(bridge);
    const first = bridge.later("test");
    await run(() => app.view().testConnection("cc", "claude-sonnet-5"));
    bridge.later("test");
    bridge.later("connect");
    bridge.later("restore");
    await run(() => leave(app.view()));
    const before = app.view().testState;
    await act(async () => first.resolve(null));
    await settle();
    expect(bridge.tracked()).toEqual([]);
    expect(app.view().testState).toBe(before);
    expect(bridge.count("balance")).toBe(0);
  });
});

describe("toggleTool and openTool", () => {
  it.each<[string, Parameters<typeof tool>[1] & { id?: string }, "toggle" | "open", Record<string, unknown>]>([
    ["a connected tool's switch asks to restore", { connected: true }, "toggle", { dialog: "restore", screen: "home" }],
    ["a drifted tool counts as off and asks to connect", { connected: true, flag: "drift", model: "gpt-6" }, "toggle", { dialog: "connect", connectModel: "gpt-6" }],
    ["a tool with a file problem shows its detail", { flag: "parse" }, "toggle", { dialog: null, screen: "detail" }],
    ["a tool that is off asks to connect with the default model", {}, "toggle", { dialog: "connect", connectModel: "gpt-6", screen: "home" }],
    ["a write tool's name opens its detail", { connected: true }, "open", { dialog: null, screen: "detail" }],
    ["an import tool's name opens the import dialog", { kind: "import", id: "ch" }, "open", { dialog: "import", selectedTool: "ch", screen: "home" }],
    ["a guide tool's button opens the guide", { kind: "guide", id: "ag" }, "toggle", { dialog: "guide", selectedTool: "ag" }],
  ])("%s", async (_n, more, how, state) => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().navigate("home"));
    const t = tool(more.id ?? "cx", more);
    await run(() => (how === "toggle" ? app.view().toggleTool(t) : app.view().openTool(t)));
    expect(app.view()).toMatchObject({ selectedTool: t.id, ...state });
    expect(bridge.names()).toEqual([]);
  });

  it.each<[string, string | null, string, string]>([
    ["keeps a current model that is usable", "claude-sonnet-5", "cc", "claude-sonnet-5"],
    ["takes the default for a model no longer usable", "claude-old", "cc", "claude-opus-5"],
    ["is empty without default", null, "oc", ""],
  ])("the connect dialog %s", async (_n, model, id, preset) => {
    const bridge = backEnd();
    bridge.on("tools", ok([tool(id, { model })]));
    const app = await started(bridge);
    await run(() => app.view().openConnectDialog(id));
    expect(app.view()).toMatchObject({ dialog: "connect", selectedTool: id, connectModel: preset });
  });

  it("opens no connect dialog for a tool the page cannot connect", async () => {
    const app = await started(backEnd());
    await run(() => app.view().openConnectDialog("ch"));
    await run(() => app.view().openConnectDialog("zz"));
    expect(app.view().dialog).toBeNull();
  });
});
