import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeBridge, err, ok, removeBridge } from "../test/fakeBridge";
import { mountApp, settle } from "../test/mountApp";

const BOOT_KEY = { key: "vc-ab…yz", keychainError: false, os: "mac", version: "1.1.0", origin: "https://api.vellumcrest.ai", brand: "vellumcrest", brandName: "Vellumcrest" };
const BOOT_NO_KEY = { ...BOOT_KEY, key: null };
const NO_NEWS = { available: false, version: "", required: false, checked: true };
const MODELS = { cc: { models: ["claude-a"], default: "claude-a" } };

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-brand");
  document.documentElement.removeAttribute("data-theme");
});
afterEach(() => {
  cleanup();
  removeBridge();
});

describe("start sequence", () => {
  it("without a key stays on welcome and loads the tools", async () => {
    const bridge = new FakeBridge().on("boot", ok(BOOT_NO_KEY)).on("check_update", ok(NO_NEWS)).on("tools", ok([])).install();
    const app = mountApp();
    await settle();
    expect(bridge.names()).toEqual(["boot", "check_update", "tools", "tools"]);
    expect(bridge.tracked()).toEqual(["desktop_app_opened ok"]);
    expect(app.view().screen).toBe("welcome");
    expect(app.view().bootInfo).toEqual({ key: null, keychainError: false, version: "1.1.0", origin: "https://api.vellumcrest.ai", brand: "vellumcrest", brandName: "Vellumcrest" });
    expect(app.view().updateInfo).toEqual(NO_NEWS);
  });

  it("with a key goes home and loads tools, models and balance", async () => {
    const bridge = new FakeBridge()
      .on("boot", ok(BOOT_KEY))
      .on("check_update", ok(NO_NEWS))
      .on("tools", ok([{ id: "cc", kind: "write", installed: true }]))
      .on("models", ok(MODELS))
      .on("balance", ok({ amount: 5, currency: "USD" }))
      .install();
    const app = mountApp();
    await settle();
    // boot and the update check go out first, side by side; the rest follows their answers.
    expect(bridge.names().slice(0, 2)).toEqual(["boot", "check_update"]);
    expect(bridge.names().slice(2).sort()).toEqual(["balance", "models", "tools", "tools", "tools"]);
    expect(bridge.names().indexOf("balance")).toBeGreaterThan(bridge.names().indexOf("models"));
    const v = app.view();
    expect(v.screen).toBe("home");
    expect(v.hasKey).toBe(true);
    expect(v.modelsByTool?.cc).toEqual({ models: ["claude-a"], default: "claude-a" });
    expect(v.modelsByTool?.cx).toEqual({ models: [], default: null });
    expect(v.balanceInfo).toEqual({ amount: 5, currency: "USD" });
    expect(v.toolList.map((t) => t.id)).toEqual(["cc"]);
  });

  it("reads a rejected update check as no update", async () => {
    new FakeBridge().on("boot", ok(BOOT_NO_KEY)).on("check_update", err("not available yet")).install();
    const app = mountApp();
    await settle();
    expect(app.view().updateInfo).toEqual({ available: false, version: "", required: false, checked: false });
  });

  it.each<[string, string, unknown, Record<string, unknown>]>([
    ["a models reply that is not an object", "models", ok([1, 2]), { modelsError: "busy", modelsByTool: null }],
    ["a models refusal naming an unknown fail code", "models", err({ type: "api", fail: "gone" }), { modelsError: "busy" }],
    ["a models refusal of the key", "models", err({ type: "api", fail: "denied" }), { modelsError: "denied", keyUnusable: true }],
    ["a balance without amount", "balance", ok({ currency: "USD" }), { balanceInfo: null }],
    ["a balance refused", "balance", err({ type: "api", fail: "net" }), { balanceInfo: null }],
    ["a tools reply that is not a list", "tools", ok("tools"), { toolList: [] }],
    ["a tools reply with the tool never listed", "tools", ok([{ id: "wb", kind: "write" }, { id: "cc", kind: "write" }]), { toolList: [expect.objectContaining({ id: "cc" })] }],
  ])("reads %s sensibly", async (_n, cmd, answer, state) => {
    const bridge = new FakeBridge()
      .on("boot", ok(BOOT_KEY))
      .on("check_update", ok(NO_NEWS))
      .on("models", ok(MODELS))
      .on("balance", ok({ amount: 1, currency: "USD" }))
      .on(cmd, answer as never)
      .install();
    const app = mountApp();
    await settle();
    expect(bridge.count(cmd)).toBeGreaterThan(0);
    expect(app.view()).toMatchObject(state);
    expect(app.view().screen).toBe("home");
  });
});
