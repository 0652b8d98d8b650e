import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge, err, removeBridge } from "../test/fakeBridge";
import { installErrorHooks } from "./errorHooks";
import { storage } from "./storage";
import { reportUiError, stackFrames, trackEvent } from "./telemetry";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

beforeEach(() => localStorage.clear());
afterEach(() => {
  removeBridge();
  vi.restoreAllMocks();
});

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("storage", () => {
  it("reads absent keys as null and stores texts", () => {
    expect(storage.get("lang")).toBeNull();
    storage.set("lang", "de");
    expect(storage.get("lang")).toBe("de");
  });

  it("reads a throwing storage as absent and ignores writes to it", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(storage.get("lang")).toBeNull();
    expect(() => storage.set("lang", "de")).not.toThrow();
  });

  it("survives a window whose storage cannot even be reached", () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("disabled", "SecurityError");
    });
    expect(storage.get("theme")).toBeNull();
    expect(() => storage.set("theme", "dark")).not.toThrow();
  });
});

describe("trackEvent", () => {
  it("creates the anonymous id once and sends it with every event", async () => {
    const bridge = new FakeBridge().install();
    trackEvent("desktop_app_opened");
    trackEvent("desktop_tool_connected", "cc:ok");
    const [a, b] = bridge.calls;
    expect(a).toEqual({ cmd: "track", args: { name: "desktop_app_opened", anonymous: a.args.anonymous, detail: "ok" } });
    expect(a.args.anonymous).toMatch(UUID);
    expect(b.args).toEqual({ name: "desktop_tool_connected", anonymous: a.args.anonymous, detail: "cc:ok" });
    expect(localStorage.getItem("anonymous")).toBe(a.args.anonymous);
  });

  it("uses a stored id, and a fresh one per event when storage fails", () => {
    localStorage.setItem("anonymous", "11111111-2222-4333-8444-555555555555");
    const bridge = new FakeBridge().install();
    trackEvent("desktop_app_opened");
    expect(bridge.calls[0].args.anonymous).toBe("11111111-2222-4333-8444-555555555555");

    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("disabled");
    });
    trackEvent("desktop_app_opened");
    trackEvent("desktop_app_opened");
    const [, x, y] = bridge.calls.map((c) => c.args.anonymous);
    expect(x).toMatch(UUID);
    expect(y).toMatch(UUID);
    expect(x).not.toBe(y);
  });

  it("swallows a rejection", async () => {
    new FakeBridge().on("track", err({ type: "api", fail: "net" })).install();
    // Vitest fails the run on an unhandled rejection.
    trackEvent("desktop_app_opened");
    await flush();
  });
});

describe("stackFrames", () => {
  it.each([
    ["only the message line", "TypeError: boom", ""],
    ["absent", undefined, ""],
    [
      "V8 frames",
      "Error: key vc-secret was wrong\n    at f (app://localhost/assets/index.js:1:20)\n    at g (index.js:2:3)",
      "    at f (app://localhost/assets/index.js:1:20)\n    at g (index.js:2:3)",
    ],
    [
      "WebKit frames",
      "f@app://localhost/assets/index.js:1:20\ng@app://localhost/assets/index.js:4\nglobal code@app://localhost/x.js:1:1\nnot a frame@",
      "f@app://localhost/assets/index.js:1:20\ng@app://localhost/assets/index.js:4\nglobal code@app://localhost/x.js:1:1",
    ],
    ["a message that mentions at in the middle", "Error: look at this\nattempt", ""],
  ])("%s", (_n, stack, frames) => {
    expect(stackFrames(stack)).toBe(frames);
  });
});

describe("reportUiError", () => {
  it("reports the code, then logs the error's message and frames", async () => {
    const bridge = new FakeBridge().install();
    const e = new Error("broken");
    e.stack = "Error: broken\n    at render (index.js:1:1)";
    reportUiError("render", e);
    expect(bridge.calls).toEqual([
      { cmd: "report", args: { event: "error", kind: "ui", code: "render" } },
      { cmd: "log_ui_error", args: { message: "broken", stack: "    at render (index.js:1:1)" } },
    ]);
  });

  it.each([
    ["a bare reason", "nope", undefined, { message: "rejection", stack: "" }],
    ["a given message", { any: 1 }, "Script error.", { message: "Script error.", stack: "" }],
  ])("logs %s with the message and an empty stack", (_n, reason, message, logged) => {
    const bridge = new FakeBridge().install();
    reportUiError("rejection", reason, message);
    expect(bridge.calls[1]).toEqual({ cmd: "log_ui_error", args: logged });
  });

  it("swallows rejections of both calls", async () => {
    new FakeBridge().on("report", err("x")).on("log_ui_error", err("y")).install();
    reportUiError("uncaught", new Error("e"));
    await flush();
  });
});

describe("installErrorHooks", () => {
  it("reports uncaught errors and unhandled rejections", () => {
    const bridge = new FakeBridge().install();
    const target = new EventTarget() as unknown as Window;
    installErrorHooks(target);
    const error = new Error("thrown");
    error.stack = "Error: thrown\n    at x (a.js:1:1)";
    target.dispatchEvent(new ErrorEvent("error", { error, message: "Uncaught Error: thrown" }));
    const rejection = new Event("unhandledrejection") as Event & { reason?: unknown };
    rejection.reason = "plain";
    target.dispatchEvent(rejection);
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["report", { event: "error", kind: "ui", code: "uncaught" }],
      ["log_ui_error", { message: "thrown", stack: "    at x (a.js:1:1)" }],
      ["report", { event: "error", kind: "ui", code: "rejection" }],
      ["log_ui_error", { message: "rejection", stack: "" }],
    ]);
  });
});
