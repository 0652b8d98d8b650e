import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { err, ok, removeBridge, type Answer } from "../test/fakeBridge";
import { backEnd, BOOT, BOOT_NO_KEY, started } from "../test/fixtures";
import { run, settle } from "../test/mountApp";

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  removeBridge();
});

const FAILED = [{ tool: "cx", problem: { type: "file", error: { kind: "permission" }, file: "~/.codex/config.toml" } }];

describe("submitKey", () => {
  it.each<{
    name: string;
    boot: unknown;
    check: Answer;
    save?: Answer;
    calls: string[];
    tracked: string;
    screen: string;
    keyError: unknown;
    failures?: unknown;
    toast?: string;
  }>([
    {
      name: "a first key goes home",
      boot: BOOT_NO_KEY,
      check: ok(null),
      save: ok([]),
      calls: ["check_key", "save_key", "boot"],
      tracked: "desktop_key_checked ok",
      screen: "home",
      keyError: null,
      failures: [],
    },
    {
      name: "a changed key that every tool took stays on the screen and says so",
      boot: BOOT,
      check: ok(null),
      save: ok([]),
      calls: ["check_key", "save_key", "boot"],
      tracked: "desktop_key_checked ok",
      screen: "settings",
      keyError: null,
      failures: [],
      toast: "Change key ✓",
    },
    {
      // not done while a tool holds the old key: the screen's failure banner says so
      name: "a changed key stays on the screen and names the tools that kept the old key, without a success notice",
      boot: BOOT,
      check: ok(null),
      save: ok(FAILED),
      calls: ["check_key", "save_key", "boot"],
      tracked: "desktop_key_checked ok",
      screen: "settings",
      keyError: null,
      failures: FAILED,
      toast: "",
    },
    {
      name: "a key the service refuses",
      boot: BOOT_NO_KEY,
      check: err({ type: "api", fail: "bad" }),
      calls: ["check_key"],
      tracked: "desktop_key_checked bad",
      screen: "welcome",
      keyError: { type: "api", fail: "bad" },
    },
    {
      name: "a key store that fails",
      boot: BOOT_NO_KEY,
      check: ok(null),
      save: err({ type: "keychain" }),
      calls: ["check_key", "save_key"],
      tracked: "desktop_key_checked keychain",
      screen: "welcome",
      keyError: { type: "keychain" },
    },
    {
      name: "a command the shell refuses",
      boot: BOOT_NO_KEY,
      check: err("unknown command"),
      calls: ["check_key"],
      tracked: "desktop_key_checked file",
      screen: "welcome",
      keyError: { type: "file", error: { kind: "io" }, file: "" },
    },
  ])("$name", async ({ boot, check, save, calls, tracked, screen, keyError, failures, toast }) => {
    const bridge = backEnd(boot);
    const app = await started(bridge);
    if (boot === BOOT) await run(() => app.view().navigate("settings"));
    await run(() => app.view().openKeyDialog());
    await run(() => app.view().setKeyInput(" vc-new "));
    bridge.on("check_key", check);
    if (save) bridge.on("save_key", save);
    bridge.on("boot", ok(BOOT));
    await run(() => app.view().submitKey());

    expect(bridge.names().slice(0, calls.length)).toEqual(calls);
    expect(bridge.calls[0].args).toEqual({ input: " vc-new " });
    expect(bridge.tracked()).toEqual([tracked]);
    const v = app.view();
    expect(v.screen).toBe(screen);
    expect(v.keyError).toEqual(keyError);
    expect(v.keyChecking).toBe(false);
    if (keyError === null) {
      expect(v.keyInput).toBe("");
      expect(v.dialog).toBeNull();
      expect(v.failures).toEqual(failures);
      expect(v.toast).toBe(toast ?? "");
      // the page is refreshed for the new key
      expect(bridge.names()).toEqual(expect.arrayContaining(["tools", "models", "balance"]));
      expect(v.modelsByTool).not.toBeNull();
    } else {
      expect(v.keyInput).toBe(" vc-new ");
      expect(bridge.names()).not.toContain("models");
    }
  });

  it("clears the models, balance and models error while the new key loads", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("check_key", ok(null)).on("save_key", ok([]));
    const models = bridge.later("models");
    await run(() => app.view().submitKey());
    expect(app.view().modelsByTool).toBeNull();
    expect(app.view().balanceInfo).toBeNull();
    expect(app.view().modelsError).toBeNull();
    await act(async () => models.resolve({}));
    await settle();
    expect(app.view().modelsByTool).not.toBeNull();
  });

  it("refuses a second submit while one runs", async () => {
    const bridge = backEnd(BOOT_NO_KEY);
    const app = await started(bridge);
    const check = bridge.later("check_key");
    await run(() => app.view().submitKey());
    expect(app.view().keyChecking).toBe(true);
    await run(() => app.view().submitKey());
    expect(bridge.count("check_key")).toBe(1);
    await act(async () => check.reject({ type: "api", fail: "off" }));
    await settle();
    expect(app.view().keyChecking).toBe(false);
    expect(app.view().keyError).toEqual({ type: "api", fail: "off" });
  });

  it("drops the check's answer when cancelled while it runs", async () => {
    const bridge = backEnd(BOOT_NO_KEY);
    const app = await started(bridge);
    await run(() => app.view().setKeyInput("vc-x"));
    const check = bridge.later("check_key");
    await run(() => app.view().submitKey());
    await run(() => app.view().cancelKey());
    expect(app.view().keyChecking).toBe(false);
    await act(async () => check.resolve(null));
    await settle();
    expect(bridge.names()).toEqual(["check_key"]);
    expect(bridge.tracked()).toEqual([]);
    expect(app.view().screen).toBe("welcome");
    expect(app.view().keyInput).toBe("vc-x");

    // a rejection arriving late is dropped too
    const check2 = bridge.later("check_key");
    await run(() => app.view().submitKey());
    await run(() => app.view().cancelKey());
    await act(async () => check2.reject({ type: "api", fail: "bad" }));
    await settle();
    expect(app.view().keyError).toBeNull();
    expect(bridge.tracked()).toEqual([]);
  });

  it("leaves a newer submit checking when a cancelled one ends", async () => {
    const bridge = backEnd(BOOT_NO_KEY);
    const app = await started(bridge);
    const first = bridge.later("check_key");
    await run(() => app.view().submitKey());
    await run(() => app.view().cancelKey());
    const second = bridge.later("check_key");
    await run(() => app.view().submitKey());
    await act(async () => first.reject({ type: "api", fail: "bad" }));
    await settle();
    expect(app.view()).toMatchObject({ keyChecking: true, keyError: null });
    await act(async () => second.reject({ type: "api", fail: "off" }));
    await settle();
    expect(app.view()).toMatchObject({ keyChecking: false, keyError: { type: "api", fail: "off" } });
    expect(bridge.tracked()).toEqual(["desktop_key_checked off"]);
  });

  it("lets a save already under way finish and refresh the page after a cancel", async () => {
    const bridge = backEnd(BOOT_NO_KEY);
    const app = await started(bridge);
    await run(() => app.view().openKeyDialog());
    bridge.on("check_key", ok(null));
    const save = bridge.later("save_key");
    bridge.on("boot", ok(BOOT));
    await run(() => app.view().submitKey());
    await run(() => app.view().cancelKey());
    expect(app.view().dialog).toBeNull();
    await act(async () => save.resolve([]));
    await settle();
    expect(bridge.names().slice(0, 3)).toEqual(["check_key", "save_key", "boot"]);
    expect(bridge.tracked()).toEqual(["desktop_key_checked ok"]);
    expect(app.view().screen).toBe("home");
    expect(app.view().hasKey).toBe(true);
    expect(app.view().keyChecking).toBe(false);
  });

  it("drops a failing save after a cancel", async () => {
    const bridge = backEnd(BOOT_NO_KEY);
    const app = await started(bridge);
    bridge.on("check_key", ok(null));
    const save = bridge.later("save_key");
    await run(() => app.view().submitKey());
    await run(() => app.view().cancelKey());
    await act(async () => save.reject({ type: "keychain" }));
    await settle();
    expect(app.view().keyError).toBeNull();
    expect(bridge.tracked()).toEqual([]);
  });
});

describe("openKeyDialog and retryKeyChange", () => {
  it("opens the key dialog with an empty field", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("check_key", err({ type: "api", fail: "bad" }));
    await run(() => app.view().setKeyInput("vc-old"));
    await run(() => app.view().submitKey());
    await run(() => app.view().openKeyDialog());
    expect(app.view()).toMatchObject({ dialog: "key", keyInput: "", keyError: null });
  });

  it.each<[string, Answer, unknown]>([
    ["replaces the failures with the reply", ok([]), []],
    ["keeps them when it is refused", err({ type: "noKey" }), FAILED],
  ])("retry %s", async (_n, answer, failures) => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.on("check_key", ok(null)).on("save_key", ok(FAILED));
    await run(() => app.view().submitKey());
    bridge.clear();
    bridge.on("retry_key", answer);
    await run(() => app.view().retryKeyChange());
    expect(app.view().failures).toEqual(failures);
    expect(bridge.names()[0]).toBe("retry_key");
    expect(bridge.count("tools")).toBe(failures === FAILED ? 0 : 1);
  });
});
