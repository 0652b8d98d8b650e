// Values the back end sends. The page relies only on the members named here; replies are
// read through lib/replies.ts, which turns an unexpected shape into these types or a failure.

export type ApiFail = "bad" | "off" | "expired" | "quota" | "denied" | "balance" | "model" | "net" | "busy";
export type FileErrorKind = "permission" | "race" | "io" | "record" | "parse";

// The command error. An `api` problem names why the service refused; a `file` problem the
// configuration file concerned.
export type Problem =
  | { type: "api"; fail: ApiFail }
  | { type: "file"; error: { kind: FileErrorKind; line?: number }; file: string }
  | { type: "keychain" }
  | { type: "noKey" }
  | { type: "refused" }
  | { type: "blocked" };

export type ToolCode = "cc" | "cx" | "oc" | "cd" | "km" | "gm" | "wb" | "ch" | "ag" | "ds";
export type ToolKind = "write" | "import" | "guide";
// old_key: a connected tool's file still holds the key it had before the stored one.
export type ToolFlag = "mdm" | "drift" | "blocked" | "other" | "record" | "perm" | "race" | "io" | "parse" | "old_key";

export interface ToolState {
  id: string;
  kind: ToolKind;
  installed: boolean;
  connected: boolean;
  outdated: boolean;
  model: string | null;
  flag: ToolFlag | null;
  detail: string;
  line: number;
  files: string[];
}

export interface ToolFailure {
  tool: string;
  problem: Problem;
}

export interface RestoreSummary {
  kept: string[];
  failed: ToolFailure[];
}

export interface AccountBalance {
  amount: number;
  currency: string;
}

export interface ToolModels {
  models: string[];
  default: string | null;
}

// Keyed by tool code; every code of PRIMARY_TOOLS has an entry once read.
export type ModelsReply = Record<string, ToolModels>;

export interface UpdateCheckResult {
  available: boolean;
  version: string;
  required: boolean;
  checked: boolean;
}

export type UpdateProgress =
  | { stage: "download"; downloaded: number; total: number | null }
  | { stage: "install" };

export interface BootReply {
  key: string | null;
  keychainError: boolean;
  version: string;
  origin: string;
  brand: string;
  brandName: string;
}
