// The page's fixed tables of tools and model families.
import type { ToolCode } from "./types";

export const TOOL_CATALOGUE: Record<ToolCode, { name: string; icon: string }> = {
  cc: { name: "Claude Code", icon: "/setup-claudecode.png" },
  cx: { name: "Codex", icon: "/setup-codex.png" },
  oc: { name: "OpenCode", icon: "/setup-opencode.png" },
  cd: { name: "Claude Desktop", icon: "/setup-claudedesktop.png" },
  km: { name: "Kimi Code", icon: "/setup-kimi.png" },
  gm: { name: "Gemini CLI", icon: "/setup-gemini.svg" },
  wb: { name: "WorkBuddy", icon: "/setup-workbuddy.svg" },
  ch: { name: "Cherry Studio", icon: "/setup-cherry.png" },
  ag: { name: "Antigravity", icon: "/setup-antigravity.png" },
  ds: { name: "DeepSeek Harness", icon: "/setup-deepseek.svg" },
};

export const TOOL_CODES = Object.keys(TOOL_CATALOGUE) as ToolCode[];

// The tools whose models come from the models reply and that the page can connect.
export const PRIMARY_TOOLS: readonly ToolCode[] = ["cc", "cx", "oc", "cd", "km", "gm", "wb"];

export function isToolCode(value: unknown): value is ToolCode {
  return typeof value === "string" && Object.hasOwn(TOOL_CATALOGUE, value);
}

export function isPrimaryTool(value: unknown): value is ToolCode {
  return typeof value === "string" && (PRIMARY_TOOLS as readonly string[]).includes(value);
}

// A tool's display name; an unknown code shows as itself.
export function toolName(code: string): string {
  return isToolCode(code) ? TOOL_CATALOGUE[code].name : code;
}

// The groups of the model drop-down, in display order. An id that starts with none of the
// prefixes (compared case-sensitively) is never offered.
export const MODEL_FAMILIES: readonly { label: string; prefix: string }[] = [
  { label: "Claude", prefix: "claude-" },
  { label: "GPT", prefix: "gpt-" },
  { label: "DeepSeek", prefix: "deepseek-" },
  { label: "Kimi", prefix: "kimi-" },
  { label: "Gemini", prefix: "gemini-" },
];
