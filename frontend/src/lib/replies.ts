// Replies read defensively: the page relies only on the members it names. A member of
// another shape reads as the nearest sensible value; a data reply (boot, tools, models,
// balance, update check) that is not what it must be is refused as a whole
// (`UnreadableReply`), which a flow handles like a rejection.
import { DEFAULT_BRAND_KEY, DEFAULT_BRAND_NAME } from "../i18n/translate";
import { PRIMARY_TOOLS } from "./catalogue";
import { FLAG_MESSAGES, normalizeError } from "./problems";
import type {
  AccountBalance,
  BootReply,
  ModelsReply,
  RestoreSummary,
  ToolFailure,
  ToolFlag,
  ToolKind,
  ToolModels,
  ToolState,
  UpdateCheckResult,
  UpdateProgress,
} from "./types";

export class UnreadableReply extends Error {
  constructor(what: string) {
    super(`unreadable ${what} reply`);
  }
}

type Obj = Record<string, unknown>;

function isObject(v: unknown): v is Obj {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function objectOf(v: unknown, what: string): Obj {
  if (!isObject(v)) throw new UnreadableReply(what);
  return v;
}

function listOf(v: unknown, what: string): unknown[] {
  if (!Array.isArray(v)) throw new UnreadableReply(what);
  return v;
}

const text = (v: unknown, otherwise = ""): string => (typeof v === "string" ? v : otherwise);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const flagOf = (v: unknown): ToolFlag | null =>
  typeof v === "string" && Object.hasOwn(FLAG_MESSAGES, v) ? (v as ToolFlag) : null;
const KINDS: readonly string[] = ["write", "import", "guide"];

export function readBoot(v: unknown): BootReply {
  const o = objectOf(v, "boot");
  return {
    key: typeof o.key === "string" && o.key !== "" ? o.key : null,
    keychainError: o.keychainError === true,
    version: text(o.version),
    origin: text(o.origin),
    brand: text(o.brand) || DEFAULT_BRAND_KEY,
    brandName: text(o.brandName) || DEFAULT_BRAND_NAME,
  };
}

// Entries without a known kind or a text id are left out; an unknown flag is dropped.
export function readTools(v: unknown): ToolState[] {
  const tools: ToolState[] = [];
  for (const item of listOf(v, "tools")) {
    if (!isObject(item) || typeof item.id !== "string" || !KINDS.includes(item.kind as string)) continue;
    tools.push({
      id: item.id,
      kind: item.kind as ToolKind,
      installed: item.installed === true,
      connected: item.connected === true,
      outdated: item.outdated === true,
      model: typeof item.model === "string" && item.model !== "" ? item.model : null,
      flag: flagOf(item.flag),
      detail: text(item.detail),
      line: typeof item.line === "number" && Number.isFinite(item.line) ? item.line : 0,
      files: texts(item.files),
    });
  }
  return tools;
}

export function readModels(v: unknown): ModelsReply {
  const o = objectOf(v, "models");
  const reply: ModelsReply = {};
  for (const tool of PRIMARY_TOOLS) {
    const entry = isObject(o[tool]) ? (o[tool] as Obj) : {};
    const models: ToolModels = {
      models: texts(entry.models),
      default: typeof entry.default === "string" && entry.default !== "" ? entry.default : null,
    };
    reply[tool] = models;
  }
  return reply;
}

export function readBalance(v: unknown): AccountBalance {
  const o = objectOf(v, "balance");
  if (typeof o.amount !== "number" || !Number.isFinite(o.amount)) throw new UnreadableReply("balance");
  return { amount: o.amount, currency: text(o.currency) };
}

export function readFailures(v: unknown): ToolFailure[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((f): f is Obj => isObject(f) && typeof f.tool === "string")
    .map((f) => ({ tool: f.tool as string, problem: normalizeError(f.problem) }));
}

// The replies of operations that resolved: the operation is done, so an unreadable detail
// reads as nothing kept and nothing failed.
export function readKept(v: unknown): string[] {
  return texts(v);
}

export function readSummary(v: unknown): RestoreSummary {
  const o = isObject(v) ? v : {};
  return { kept: texts(o.kept), failed: readFailures(o.failed) };
}

export function readUpdate(v: unknown): UpdateCheckResult {
  const o = objectOf(v, "update check");
  return {
    available: o.available === true,
    version: text(o.version),
    required: o.required === true,
    checked: o.checked === true,
  };
}

// A progress payload, or null when it is not one (the delivery is then ignored).
export function readProgress(v: unknown): UpdateProgress | null {
  if (!isObject(v)) return null;
  if (v.stage === "install") return { stage: "install" };
  if (v.stage !== "download" || typeof v.downloaded !== "number" || !Number.isFinite(v.downloaded)) return null;
  const total = typeof v.total === "number" && Number.isFinite(v.total) ? v.total : null;
  return { stage: "download", downloaded: v.downloaded, total };
}

export const NO_UPDATE: UpdateCheckResult = { available: false, version: "", required: false, checked: false };
