import { describe, expect, it } from "vitest";
import {
  readBalance,
  readBoot,
  readFailures,
  readKept,
  readModels,
  readProgress,
  readSummary,
  readTools,
  readUpdate,
  UnreadableReply,
} from "./replies";

const LONG = "x".repeat(100_000);

describe("data replies of another shape", () => {
  it.each<[string, () => unknown]>([
    ["boot: a text", () => readBoot("boot")],
    ["boot: null", () => readBoot(null)],
    ["boot: a list", () => readBoot([])],
    ["tools: an object", () => readTools({ cc: {} })],
    ["models: a list", () => readModels([])],
    ["balance: no amount", () => readBalance({ currency: "USD" })],
    ["balance: a text amount", () => readBalance({ amount: "5", currency: "USD" })],
    ["update check: a text", () => readUpdate("yes")],
  ])("%s is refused", (_n, read) => {
    expect(read).toThrow(UnreadableReply);
  });
});

describe("members of another shape", () => {
  it("boot: defaults for each member", () => {
    expect(readBoot({ key: 5, keychainError: "yes", version: 1, origin: null, brand: "", brandName: {} })).toEqual({
      key: null,
      keychainError: false,
      version: "",
      origin: "",
      brand: "vellumcrest",
      brandName: "Vellumcrest",
    });
  });

  it("tools: entries without id or kind are left out, unknown flags dropped", () => {
    const tools = readTools([
      null,
      "cc",
      { id: 3, kind: "write" },
      { id: "cx", kind: "teleport" },
      { id: "cc", kind: "write", connected: "yes", flag: "melted", files: ["a", 2, null], line: "7", model: "" },
      { id: "oc", kind: "write", connected: true, flag: "drift", detail: LONG, model: LONG, line: 4 },
      { id: "km", kind: "write", connected: true, flag: "old_key", detail: "~/.kimi-code/config.toml" },
    ]);
    expect(tools).toEqual([
      { id: "cc", kind: "write", installed: false, connected: false, outdated: false, model: null, flag: null, detail: "", line: 0, files: ["a"] },
      { id: "oc", kind: "write", installed: false, connected: true, outdated: false, model: LONG, flag: "drift", detail: LONG, line: 4, files: [] },
      { id: "km", kind: "write", installed: false, connected: true, outdated: false, model: null, flag: "old_key", detail: "~/.kimi-code/config.toml", line: 0, files: [] },
    ]);
  });

  it("models: every connectable tool gets an entry", () => {
    const models = readModels({ cc: { models: ["claude-a", 3], default: 4 }, cx: "gpt", zz: { models: ["x"] } });
    expect(Object.keys(models)).toEqual(["cc", "cx", "oc", "cd", "km", "gm", "wb"]);
    expect(models.cc).toEqual({ models: ["claude-a"], default: null });
    expect(models.cx).toEqual({ models: [], default: null });
  });

  it("balance: an empty currency when it is missing", () => {
    expect(readBalance({ amount: 0 })).toEqual({ amount: 0, currency: "" });
  });

  it("update check: only true counts as true", () => {
    expect(readUpdate({ available: "true", required: 1, checked: true, version: 2 })).toEqual({
      available: false,
      version: "",
      required: false,
      checked: true,
    });
  });

  it("failures and summaries of done operations read leniently", () => {
    expect(readFailures("x")).toEqual([]);
    expect(readFailures([{ tool: "cc", problem: "boom" }, { problem: {} }])).toEqual([
      { tool: "cc", problem: { type: "file", error: { kind: "io" }, file: "" } },
    ]);
    expect(readKept(null)).toEqual([]);
    expect(readKept(["a", 1])).toEqual(["a"]);
    expect(readSummary(7)).toEqual({ kept: [], failed: [] });
  });

  it.each<[unknown, unknown]>([
    [{ stage: "download", downloaded: 5, total: 10 }, { stage: "download", downloaded: 5, total: 10 }],
    [{ stage: "download", downloaded: 5 }, { stage: "download", downloaded: 5, total: null }],
    [{ stage: "download", downloaded: 5, total: "10" }, { stage: "download", downloaded: 5, total: null }],
    [{ stage: "install", extra: 1 }, { stage: "install" }],
    [{ stage: "download" }, null],
    [{ stage: "unpack" }, null],
    ["install", null],
  ])("progress %j", (payload, progress) => {
    expect(readProgress(payload)).toEqual(progress);
  });
});
