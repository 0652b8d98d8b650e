// A command error read the way every flow reads it: normalised, then turned into a flag of
// the tool status or into one display text.
import type { TextKey } from "../i18n/dictionaries/en";
import type { Translator } from "../i18n/translate";
import { toolName } from "./catalogue";
import type { ApiFail, FileErrorKind, Problem, ToolFlag } from "./types";

export const API_FAIL_MESSAGES: Record<ApiFail, TextKey> = {
  bad: "kBad",
  off: "kOff",
  expired: "kExp",
  quota: "kQuota",
  denied: "kDenied",
  balance: "eBal",
  model: "eModel",
  net: "eNet",
  busy: "eBusy",
};

// The fail codes that mean the key itself is unusable.
export const KEY_FAILS: readonly string[] = ["bad", "off", "expired", "quota", "denied"];

export const FLAG_MESSAGES: Record<ToolFlag, { title: TextKey; body: TextKey | null }> = {
  drift: { title: "eDrift", body: "eDriftB" },
  other: { title: "eOther", body: "eOtherB" },
  mdm: { title: "eMdm", body: null },
  blocked: { title: "blocked", body: "blockedB" },
  parse: { title: "eParse", body: "eParseB" },
  perm: { title: "ePerm", body: "ePermB" },
  race: { title: "eRace", body: "eRaceB" },
  io: { title: "eIo", body: "eIoB" },
  record: { title: "eRecord", body: "eRecordB" },
  old_key: { title: "eOldKey", body: "eOldKeyB" },
};

// A flag's title as a person should read it. A tool blocked for this version is told to
// update first only when there is an update to install; otherwise its connecting is paused.
export function flagTitle(t: Translator, flag: ToolFlag, updateOffered: boolean): string {
  if (flag === "blocked" && !updateOffered) return t("blockedOff");
  return t(FLAG_MESSAGES[flag].title);
}

// Why a tool's file did not take the new key, without claiming that nothing changed: the
// key change itself went through for the application and the other tools.
export function keyFailureCause(t: Translator, problem: Problem): string {
  const flag = flagFromFileError(problem)?.flag;
  if (flag === "perm") return t("whyPerm");
  if (flag === "race") return t("whyRace");
  if (flag === "parse") return t("whyParse");
  if (flag === "record") return t("whyRecord");
  return t("whyIo");
}

const FILE_KINDS: readonly string[] = ["permission", "race", "io", "record", "parse"];
const SIMPLE_TYPES: readonly string[] = ["keychain", "noKey", "refused", "blocked"];

const fallback = (): Problem => ({ type: "file", error: { kind: "io" }, file: "" });

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

// Any rejection as a Problem. Something that is not a command error (a bare text, null, an
// exception of the page) reads as a file error of kind io without a path. A command error
// with members this page does not know reads as the nearest known one, so every view finds
// a message for it: an unknown fail code as busy, an unknown file error kind as io, an
// unknown type as the fallback.
export function normalizeError(value: unknown): Problem {
  if (!isObject(value) || typeof value.type !== "string") return fallback();
  const type = value.type;
  if (type === "api") {
    const fail = typeof value.fail === "string" && Object.hasOwn(API_FAIL_MESSAGES, value.fail) ? value.fail : "busy";
    return { type, fail: fail as ApiFail };
  }
  if (type === "file") {
    const error = isObject(value.error) ? value.error : {};
    const kind = typeof error.kind === "string" && FILE_KINDS.includes(error.kind) ? error.kind : "io";
    const line = typeof error.line === "number" && Number.isInteger(error.line) && error.line >= 0 ? error.line : undefined;
    const file = typeof value.file === "string" ? value.file : "";
    return { type, error: line === undefined ? { kind: kind as FileErrorKind } : { kind: kind as FileErrorKind, line }, file };
  }
  if (SIMPLE_TYPES.includes(type)) return { type } as Problem;
  return fallback();
}

export function errorMessage(t: Translator, problem: Problem): string {
  switch (problem.type) {
    case "keychain":
      return `${t("eKeychain")}. ${t("eKeychainB")}`;
    case "blocked":
      return t("blocked");
    case "api":
      if (problem.fail === "net") return `${t("eNet")}. ${t("eNetB")}`;
      if (problem.fail === "busy") return `${t("eBusy")}. ${t("eBusyB")}`;
      return t(API_FAIL_MESSAGES[problem.fail]);
    default:
      return `${t("eIo")}. ${t("eIoB")}`;
  }
}

// An import is refused when no application opened the tool's link: the tool is missing or
// cannot start, which the file advice of the general message would not tell.
export function importErrorMessage(t: Translator, tool: string, problem: Problem): string {
  if (problem.type !== "refused") return errorMessage(t, problem);
  const name = toolName(tool);
  return `${t("eOpen", { t: name })}. ${t("eOpenB", { t: name })}`;
}

export interface FileFlag {
  flag: ToolFlag;
  detail: string;
  line: number;
}

export function flagFromFileError(problem: Problem | null | undefined): FileFlag | null {
  if (!problem || problem.type !== "file") return null;
  const kind = problem.error.kind;
  return { flag: kind === "permission" ? "perm" : kind, detail: problem.file, line: problem.error.line ?? 0 };
}
