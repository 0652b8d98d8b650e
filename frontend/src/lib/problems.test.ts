import { describe, expect, it } from "vitest";
import { translate } from "../i18n/translate";
import { errorMessage, flagFromFileError, FLAG_MESSAGES, importErrorMessage, normalizeError } from "./problems";
import type { Problem } from "./types";

const t = (key: Parameters<typeof translate>[1], params?: Parameters<typeof translate>[2]) =>
  translate("en", key, params);
const IO = { type: "file", error: { kind: "io" }, file: "" };

describe("normalizeError", () => {
  it.each([
    ["a bare text", "not available yet", IO],
    ["null", null, IO],
    ["an exception of the page", new TypeError("x"), IO],
    ["an object without type", { fail: "bad" }, IO],
    ["a type that is not a text", { type: 3 }, IO],
    ["an unknown type", { type: "weird" }, IO],
    ["an api problem", { type: "api", fail: "quota" }, { type: "api", fail: "quota" }],
    ["an unknown fail code", { type: "api", fail: "gone" }, { type: "api", fail: "busy" }],
    ["an api problem without fail", { type: "api" }, { type: "api", fail: "busy" }],
    ["a fail code from the object's prototype", { type: "api", fail: "toString" }, { type: "api", fail: "busy" }],
    [
      "a parse error",
      { type: "file", error: { kind: "parse", line: 7 }, file: "~/a.json" },
      { type: "file", error: { kind: "parse", line: 7 }, file: "~/a.json" },
    ],
    ["an unknown file kind", { type: "file", error: { kind: "melted" }, file: "f" }, { type: "file", error: { kind: "io" }, file: "f" }],
    ["a file problem without error or path", { type: "file" }, IO],
    ["a negative line", { type: "file", error: { kind: "parse", line: -2 }, file: "f" }, { type: "file", error: { kind: "parse" }, file: "f" }],
    ["keychain", { type: "keychain", extra: 1 }, { type: "keychain" }],
    ["noKey", { type: "noKey" }, { type: "noKey" }],
    ["refused", { type: "refused" }, { type: "refused" }],
    ["blocked", { type: "blocked" }, { type: "blocked" }],
  ])("reads %s", (_n, value, expected) => {
    expect(normalizeError(value)).toEqual(expected);
  });
});

describe("errorMessage", () => {
  it.each<[Problem, string]>([
    [{ type: "keychain" }, "Can’t access the system’s password storage. Allow Vellumcrest to access it, then retry."],
    [{ type: "blocked" }, "Update before connecting"],
    [{ type: "api", fail: "net" }, "Can’t reach Vellumcrest. Check your network or proxy, then retry."],
    [{ type: "api", fail: "busy" }, "Service is busy. Try again later. Settings are unaffected."],
    [{ type: "api", fail: "bad" }, "This key doesn’t exist or wasn’t copied in full. Copy it again from Workspace."],
    [{ type: "api", fail: "off" }, "This key is disabled. Enable it in Workspace or use another one."],
    [{ type: "api", fail: "expired" }, "This key has expired. Use another one."],
    [{ type: "api", fail: "quota" }, "This key has reached its limit. Raise it in Workspace or use another key."],
    [{ type: "api", fail: "denied" }, t("kDenied")],
    [{ type: "api", fail: "balance" }, "Insufficient balance"],
    [{ type: "api", fail: "model" }, "This model is unavailable"],
    [{ type: "file", error: { kind: "race" }, file: "f" }, "Nothing changed: couldn’t read or write the file. Check disk space and the file, then retry."],
    [{ type: "noKey" }, "Nothing changed: couldn’t read or write the file. Check disk space and the file, then retry."],
    [{ type: "refused" }, "Nothing changed: couldn’t read or write the file. Check disk space and the file, then retry."],
  ])("%j", (problem, text) => {
    expect(errorMessage(t, problem)).toBe(text);
  });

  it("shows a bare-text rejection as the file fallback", () => {
    expect(errorMessage(t, normalizeError("unknown command"))).toBe(`${t("eIo")}. ${t("eIoB")}`);
  });
});

describe("importErrorMessage", () => {
  it.each<[string, Problem, string]>([
    // the system found nothing to open the tool's link with
    ["ch", { type: "refused" }, "Couldn’t open Cherry Studio. Install or open Cherry Studio, then retry."],
    ["ch", { type: "blocked" }, "Update before connecting"],
    ["ch", { type: "keychain" }, "Can’t access the system’s password storage. Allow Vellumcrest to access it, then retry."],
    ["ch", { type: "noKey" }, "Nothing changed: couldn’t read or write the file. Check disk space and the file, then retry."],
    ["ch", { type: "api", fail: "net" }, "Can’t reach Vellumcrest. Check your network or proxy, then retry."],
  ])("%s %j", (tool, problem, text) => {
    expect(importErrorMessage(t, tool, problem)).toBe(text);
  });
});

describe("flagFromFileError", () => {
  it.each<[Problem | null, unknown]>([
    [null, null],
    [{ type: "api", fail: "net" }, null],
    [{ type: "keychain" }, null],
    [{ type: "file", error: { kind: "permission" }, file: "~/.codex/config.toml" }, { flag: "perm", detail: "~/.codex/config.toml", line: 0 }],
    [{ type: "file", error: { kind: "record" }, file: "r" }, { flag: "record", detail: "r", line: 0 }],
    [{ type: "file", error: { kind: "parse", line: 12 }, file: "p" }, { flag: "parse", detail: "p", line: 12 }],
    [{ type: "file", error: { kind: "race" }, file: "" }, { flag: "race", detail: "", line: 0 }],
    [{ type: "file", error: { kind: "io" }, file: "x" }, { flag: "io", detail: "x", line: 0 }],
  ])("%j", (problem, flag) => {
    const got = flagFromFileError(problem);
    expect(got).toEqual(flag);
    if (got) expect(FLAG_MESSAGES[got.flag]).toBeDefined();
  });
});
