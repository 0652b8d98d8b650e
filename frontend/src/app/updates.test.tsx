import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { err, ok, removeBridge, type Answer } from "../test/fakeBridge";
import { backEnd, NO_NEWS, started } from "../test/fixtures";
import { run, settle } from "../test/mountApp";

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  removeBridge();
  vi.useRealTimers();
});

const AVAILABLE = { available: true, version: "1.2.0", required: false, checked: true };
const REQUIRED = { available: true, version: "1.2.0", required: true, checked: true };

describe("checkForUpdates", () => {
  it.each<[string, Answer, Record<string, unknown>]>([
    ["finds nothing newer", ok(NO_NEWS), { updateInfo: NO_NEWS, updateCheckFailed: false, toast: "You’re up to date" }],
    ["finds a version", ok(AVAILABLE), { updateInfo: AVAILABLE, updateCheckFailed: false, toast: "" }],
    ["hears of a version the feed did not confirm", ok({ ...AVAILABLE, checked: false }), { updateCheckFailed: false, toast: "" }],
    ["could not check", ok({ available: false, version: "", required: false, checked: false }), { updateCheckFailed: true, toast: "" }],
    ["is refused", err("check"), { updateInfo: NO_NEWS, updateCheckFailed: true, toast: "" }],
    ["gets an unreadable reply", ok("yes"), { updateInfo: NO_NEWS, updateCheckFailed: true, toast: "" }],
  ])("%s", async (_n, answer, state) => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().dismissUpdate());
    const reply = bridge.later("check_update");
    await run(() => app.view().checkForUpdates());
    expect(app.view().checkingUpdate).toBe(true);
    await run(() => app.view().checkForUpdates());
    expect(bridge.count("check_update")).toBe(1);
    await act(async () => ("ok" in answer ? reply.resolve(answer.ok) : reply.reject((answer as { err: unknown }).err)));
    await settle();
    expect(app.view()).toMatchObject({ ...state, checkingUpdate: false });
    // an answer clears "Later"; a refusal leaves it
    expect(app.view().updateDismissed).toBe(!("ok" in answer) || answer.ok === "yes");
  });

  it("clears a failed install when it answers, and is refused while installing", async () => {
    const bridge = backEnd();
    bridge.on("install_update", err("download"));
    const app = await started(bridge);
    await run(() => app.view().startInstall());
    expect(app.view().installState).toBe("failed");
    bridge.on("check_update", ok(AVAILABLE));
    await run(() => app.view().checkForUpdates());
    expect(app.view().installState).toBeNull();

    bridge.later("install_update");
    await run(() => app.view().startInstall());
    bridge.clear();
    await run(() => app.view().checkForUpdates());
    expect(bridge.names()).toEqual([]);
  });
});

describe("startInstall", () => {
  it("follows the progress until the install fails, then ends the subscription", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    await run(() => app.view().dismissUpdate());
    const install = bridge.later("install_update");
    await run(() => app.view().startInstall());
    expect(app.view()).toMatchObject({ installState: "starting", updateDismissed: false, installing: true });
    await act(async () => bridge.emit("desktop-update-progress", { stage: "download", downloaded: 5, total: 10 }));
    expect(app.view().installState).toEqual({ stage: "download", downloaded: 5, total: 10 });
    await act(async () => bridge.emit("desktop-update-progress", { stage: "download", downloaded: "x" }));
    await act(async () => bridge.emit("desktop-update-progress", null));
    expect(app.view().installState).toEqual({ stage: "download", downloaded: 5, total: 10 });
    await act(async () => bridge.emit("desktop-update-progress", { stage: "install" }));
    expect(app.view().installState).toEqual({ stage: "install" });
    // a second press does nothing while installing
    await run(() => app.view().startInstall());
    expect(bridge.count("install_update")).toBe(1);
    await act(async () => install.reject("install"));
    await settle();
    // the kind it names says why
    expect(app.view()).toMatchObject({ installState: "failed", installing: false, installFailure: "install" });
    expect(bridge.unlistened).toBe(1);
    await act(async () => bridge.emit("desktop-update-progress", { stage: "install" }));
    expect(app.view().installState).toBe("failed");
  });

  it("installs without progress when the subscription fails", async () => {
    const bridge = backEnd();
    bridge.listenFails = true;
    bridge.on("install_update", err("signature"));
    const app = await started(bridge);
    await run(() => app.view().startInstall());
    expect(bridge.names()).toEqual(["install_update"]);
    expect(app.view()).toMatchObject({ installState: "failed", installFailure: "signature" });
    // a rejection that names no kind leaves none
    bridge.on("install_update", err({ type: "api", fail: "net" }));
    await run(() => app.view().startInstall());
    expect(app.view()).toMatchObject({ installState: "failed", installFailure: "" });
  });

  it("does not start while an operation runs", async () => {
    const bridge = backEnd();
    const app = await started(bridge);
    bridge.later("restore_all");
    await run(() => app.view().restoreAllOrRemoveKey(false));
    await run(() => app.view().startInstall());
    expect(bridge.names()).toEqual(["restore_all"]);
    expect(app.view().installState).toBeNull();
  });
});

describe("automatic update check", () => {
  async function startFake(bridge = backEnd()) {
    vi.useFakeTimers({ now: new Date("2030-01-01T00:00:00Z") });
    const app = await started(bridge);
    return { bridge, app };
  }
  const advance = async (ms: number) => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
    await settle();
  };
  const focus = async () => {
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
    });
    await settle();
  };

  it("runs every six hours from mount", async () => {
    const { bridge } = await startFake();
    await advance(21_600_000 - 1);
    expect(bridge.count("check_update")).toBe(0);
    await advance(1);
    expect(bridge.count("check_update")).toBe(1);
    await advance(21_600_000);
    expect(bridge.count("check_update")).toBe(2);
  });

  it("runs on focus once an hour has passed since the last check", async () => {
    const { bridge } = await startFake();
    await advance(3_599_000);
    await focus();
    expect(bridge.count("check_update")).toBe(0);
    await advance(1_000);
    await focus();
    expect(bridge.count("check_update")).toBe(1);
    await focus();
    expect(bridge.count("check_update")).toBe(1);
  });

  it.each<[string, Answer, Record<string, unknown>]>([
    ["takes an answer that checked", ok(AVAILABLE), { updateInfo: AVAILABLE, updateDismissed: false }],
    ["ignores an answer that could not check", ok({ ...AVAILABLE, checked: false }), { updateInfo: NO_NEWS, updateDismissed: true }],
    ["ignores a rejection", err("check"), { updateInfo: NO_NEWS, updateDismissed: true, updateCheckFailed: false }],
  ])("%s", async (_n, answer, state) => {
    const { bridge, app } = await startFake();
    await run(() => app.view().dismissUpdate());
    bridge.on("check_update", answer);
    await advance(21_600_000);
    expect(app.view()).toMatchObject({ ...state, toast: "" });
  });

  it("clears Later only for a different version", async () => {
    const { bridge, app } = await startFake();
    bridge.on("check_update", ok(AVAILABLE));
    await advance(21_600_000);
    await run(() => app.view().dismissUpdate());
    await advance(21_600_000);
    expect(app.view().updateDismissed).toBe(true);
    bridge.on("check_update", ok({ ...AVAILABLE, version: "1.3.0" }));
    await advance(21_600_000);
    expect(app.view()).toMatchObject({ updateDismissed: false, updateInfo: { version: "1.3.0" } });
  });

  type Started = Awaited<ReturnType<typeof startFake>>;
  it.each<[string, (b: ReturnType<typeof backEnd>) => void, (x: Started) => Promise<void>, number]>([
    ["the start-up check has answered", (b) => b.later("check_update"), async () => {}, 0],
    ["no update is required", (b) => b.on("check_update", ok(REQUIRED)), async () => {}, 0],
    [
      "a manual check has ended",
      () => {},
      async ({ app, bridge }) => {
        bridge.later("check_update");
        await run(() => app.view().checkForUpdates());
      },
      1,
    ],
    [
      "an install has ended",
      () => {},
      async ({ app, bridge }) => {
        bridge.later("install_update");
        await run(() => app.view().startInstall());
      },
      0,
    ],
  ])("waits until %s", async (_n, prepare, during, checks) => {
    const bridge = backEnd();
    prepare(bridge);
    const started_ = await startFake(bridge);
    await during(started_);
    await advance(21_600_000);
    await focus();
    expect(bridge.count("check_update")).toBe(checks);
  });
});
