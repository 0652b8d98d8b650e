import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { err, ok, removeBridge, type Answer } from "../test/fakeBridge";
import { backEnd, BOOT_NO_KEY, started } from "../test/fixtures";
import { run, settle } from "../test/mountApp";

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  removeBridge();
});

const FAIL = { tool: "cx", problem: { type: "file", error: { kind: "race" }, file: "~/.codex/auth.json" } };

describe("restoreAllOrRemoveKey", () => {
  it.each<{
    name: string;
    remove: boolean;
    answer: Answer;
    calls: string[];
    tracked: string[];
    state: Record<string, unknown>;
  }>([
    {
      name: "restore all with nothing kept",
      remove: false,
      answer: ok({ kept: [], failed: [] }),
      calls: ["restore_all", "tools"],
      tracked: ["desktop_tool_restored all:ok"],
      state: { dialog: null, toast: "Restore all ✓", failures: [], screen: "settings" },
    },
    {
      name: "restore all with kept changes",
      remove: false,
      answer: ok({ kept: ["model"], failed: [] }),
      calls: ["restore_all", "tools"],
      tracked: ["desktop_tool_restored all:ok"],
      state: { dialog: "kept", keptChanges: ["model"], toast: "Restore all ✓" },
    },
    {
      name: "restore all that failed for a tool",
      remove: false,
      answer: ok({ kept: [], failed: [FAIL] }),
      calls: ["restore_all", "tools"],
      tracked: ["desktop_tool_restored all:failed"],
      state: { dialog: "removeFail", failures: [FAIL], toast: "", keyKept: false },
    },
    {
      name: "restore all refused",
      remove: false,
      answer: err({ type: "api", fail: "net" }),
      calls: ["restore_all", "tools"],
      tracked: [],
      state: { dialog: null, toast: { type: "api", fail: "net" } },
    },
    {
      name: "key removal",
      remove: true,
      answer: ok({ kept: [], failed: [] }),
      calls: ["remove_key", "boot", "tools"],
      tracked: ["desktop_tool_restored all:ok"],
      state: { dialog: null, screen: "welcome", hasKey: false, modelsByTool: null, balanceInfo: null, modelsError: null, toast: "" },
    },
    {
      name: "key removal with kept changes",
      remove: true,
      answer: ok({ kept: ["env.X"], failed: [] }),
      calls: ["remove_key", "boot", "tools"],
      tracked: ["desktop_tool_restored all:ok"],
      state: { dialog: "kept", screen: "welcome", keptChanges: ["env.X"] },
    },
    {
      name: "key removal that failed for a tool keeps the key",
      remove: true,
      answer: ok({ kept: [], failed: [FAIL] }),
      calls: ["remove_key", "tools"],
      tracked: ["desktop_tool_restored all:failed"],
      state: { dialog: "removeFail", failures: [FAIL], screen: "settings", hasKey: true, keyKept: true },
    },
    {
      name: "key removal refused",
      remove: true,
      answer: err({ type: "keychain" }),
      calls: ["remove_key", "tools"],
      tracked: [],
      state: { dialog: null, toast: { type: "keychain" }, screen: "settings", hasKey: true },
    },
  ])("$name", async ({ remove, answer, calls, tracked, state }) => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().navigate("settings"));
    await run(() => app.view().setDialog(remove ? "remove" : "all"));
    const reply = bridge.later(remove ? "remove_key" : "restore_all");
    bridge.on("boot", ok(BOOT_NO_KEY));
    await run(() => app.view().restoreAllOrRemoveKey(remove));
    // the confirming dialog stays open, its confirm disabled by `working`
    expect(app.view()).toMatchObject({ working: true, dialog: remove ? "remove" : "all" });
    await act(async () => ("ok" in answer ? reply.resolve(answer.ok) : reply.reject((answer as { err: unknown }).err)));
    await settle();
    expect(bridge.names()).toEqual(calls);
    expect(bridge.tracked()).toEqual(tracked);
    expect(app.view()).toMatchObject({ ...state, working: false });
  });

  it("shows the failures first, then the kept changes", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("restore_all", ok({ kept: ["model"], failed: [FAIL] }));
    await run(() => app.view().restoreAllOrRemoveKey(false));
    expect(app.view()).toMatchObject({ dialog: "removeFail", failures: [FAIL], keptChanges: ["model"] });
    // "Got it" empties the failures and closes
    await run(() => app.view().clearFailures());
    await run(() => app.view().setDialog(null));
    expect(app.view()).toMatchObject({ dialog: "kept", failures: [] });
    await run(() => app.view().setDialog(null));
    expect(app.view().dialog).toBeNull();
  });

  it("drops a models answer of the key that was removed", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    const models = bridge.later("models");
    await run(() => app.view().refreshModelsAndBalance());
    bridge.on("remove_key", ok({ kept: [], failed: [] })).on("boot", ok(BOOT_NO_KEY));
    await run(() => app.view().restoreAllOrRemoveKey(true));
    await act(async () => models.resolve({ cc: { models: ["claude-x"], default: null } }));
    await settle();
    expect(app.view().modelsByTool).toBeNull();
    expect(bridge.count("balance")).toBe(0);
  });
});
