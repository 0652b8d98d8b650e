// Replies of a back end with a stored key and a few tools, and a mounted page started on it.
import type { ToolState } from "../lib/types";
import { FakeBridge, ok } from "./fakeBridge";
import { mountApp, settle, type Mounted } from "./mountApp";

export const BOOT = {
  key: "vc-ab…wxyz",
  keychainError: false,
  os: "mac",
  version: "1.1.0",
  origin: "https://api.vellumcrest.ai",
  brand: "vellumcrest",
  brandName: "Vellumcrest",
};
export const BOOT_NO_KEY = { ...BOOT, key: null };
export const NO_NEWS = { available: false, version: "", required: false, checked: true };

export function tool(id: string, more: Partial<ToolState> = {}): ToolState {
  return {
    id,
    kind: "write",
    installed: true,
    connected: false,
    outdated: false,
    model: null,
    flag: null,
    detail: "",
    line: 0,
    files: [],
    ...more,
  };
}

export const TOOLS = [
  tool("cc", { connected: true, model: "claude-sonnet-5" }),
  tool("cx"),
  tool("wb"),
  tool("ch", { kind: "import" }),
  tool("ag", { kind: "guide", installed: false }),
];

export const MODELS = {
  cc: { models: ["claude-sonnet-5", "claude-opus-5"], default: "claude-opus-5" },
  cx: { models: ["gpt-6"], default: "gpt-6" },
  oc: { models: [], default: null },
  cd: { models: ["claude-sonnet-5"], default: "claude-sonnet-5" },
  km: { models: [], default: null },
  gm: { models: [], default: null },
  wb: { models: [], default: null },
};

export const BALANCE = { amount: 12.5, currency: "USD" };

// A back end that answers the start with these replies (a stored key unless `boot` says otherwise).
export function backEnd(boot: unknown = BOOT): FakeBridge {
  return new FakeBridge()
    .on("boot", ok(boot))
    .on("check_update", ok(NO_NEWS))
    .on("tools", ok(TOOLS))
    .on("models", ok(MODELS))
    .on("balance", ok(BALANCE))
    .install();
}

// Mounts the page on the back end, lets the start finish and forgets its calls.
export async function started(bridge: FakeBridge): Promise<Mounted> {
  const app = mountApp();
  await settle();
  bridge.clear();
  return app;
}
