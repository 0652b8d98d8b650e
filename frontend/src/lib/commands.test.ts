import { afterEach, describe, expect, it } from "vitest";
import { FakeBridge, err, ok, removeBridge } from "../test/fakeBridge";
import { commands, listenUpdateProgress } from "./commands";

afterEach(removeBridge);

describe("commands", () => {
  it.each([
    ["boot", () => commands.boot(), "boot", {}],
    ["tools", () => commands.tools(), "tools", {}],
    ["models", () => commands.models(), "models", {}],
    ["balance", () => commands.balance(), "balance", {}],
    ["checkKey", () => commands.checkKey("vc-k"), "check_key", { input: "vc-k" }],
    ["saveKey", () => commands.saveKey("vc-k"), "save_key", { input: "vc-k" }],
    ["retryKey", () => commands.retryKey(), "retry_key", {}],
    ["connect without updateModel", () => commands.connect("cc", "m", false), "connect", { tool: "cc", model: "m" }],
    ["connect with updateModel", () => commands.connect("cc", "m", true), "connect", { tool: "cc", model: "m", updateModel: true }],
    ["restore", () => commands.restore("cx"), "restore", { tool: "cx" }],
    ["restoreAll", () => commands.restoreAll(), "restore_all", {}],
    ["removeKey", () => commands.removeKey(), "remove_key", {}],
    ["test", () => commands.test("oc", "m"), "test", { tool: "oc", model: "m" }],
    ["checkUpdate", () => commands.checkUpdate(), "check_update", {}],
    ["installUpdate", () => commands.installUpdate(), "install_update", {}],
    ["restart", () => commands.restart(), "restart", {}],
    ["open", () => commands.open("docs-cc", "de"), "open", { page: "docs-cc", lang: "de" }],
    ["importTool", () => commands.importTool("ch"), "import_tool", { tool: "ch" }],
    ["uploadLogs", () => commands.uploadLogs(), "upload_logs", {}],
    ["logUiError", () => commands.logUiError("m", "s"), "log_ui_error", { message: "m", stack: "s" }],
  ])("%s sends its command with exactly its arguments", async (_n, call, cmd, args) => {
    const bridge = new FakeBridge().install();
    await call();
    expect(bridge.calls).toEqual([{ cmd, args }]);
  });

  it("hands replies and rejections through unchanged", async () => {
    new FakeBridge().on("balance", ok({ amount: 1, currency: "USD" })).on("upload_logs", err("tooMany")).install();
    await expect(commands.balance()).resolves.toEqual({ amount: 1, currency: "USD" });
    await expect(commands.uploadLogs()).rejects.toBe("tooMany");
  });

  it("rejects with a bare text when there is no bridge", async () => {
    await expect(commands.boot()).rejects.toBeTypeOf("string");
    await expect(listenUpdateProgress(() => {})).rejects.toBeTypeOf("string");
  });

  it("delivers update progress as events until the subscription ends", async () => {
    const bridge = new FakeBridge().install();
    const got: unknown[] = [];
    const stop = await listenUpdateProgress((e) => got.push(e));
    bridge.emit("desktop-update-progress", { stage: "install" });
    bridge.emit("other", 1);
    stop();
    bridge.emit("desktop-update-progress", { stage: "install" });
    expect(got).toEqual([{ event: "desktop-update-progress", payload: { stage: "install" } }]);
    expect(bridge.unlistened).toBe(1);
  });
});
