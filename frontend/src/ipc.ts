// The page reaches the back end only through named commands. A rejection carries either
// a command error object (tagged by `type`) or a bare text; callers tell them apart.

export type Problem =
  | { type: "api"; fail: string }
  | { type: "file"; error: { kind: string; file?: string; line?: number }; file: string }
  | { type: "keychain" }
  | { type: "noKey" }
  | { type: "refused" }
  | { type: "blocked" };

export class CommandError extends Error {
  readonly problem: Problem | null;
  readonly text: string | null;
  constructor(value: unknown) {
    super(typeof value === "string" ? value : JSON.stringify(value));
    this.problem = isProblem(value) ? value : null;
    this.text = typeof value === "string" ? value : null;
  }
}

export function isProblem(value: unknown): value is Problem {
  return typeof value === "object" && value !== null && typeof (value as { type?: unknown }).type === "string";
}

interface Bridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

function bridge(): Bridge {
  const b = (window as unknown as { __VC_IPC__?: Bridge }).__VC_IPC__;
  if (!b) throw new CommandError("no bridge");
  return b;
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await bridge().invoke(cmd, args)) as T;
  } catch (e) {
    throw e instanceof CommandError ? e : new CommandError(e);
  }
}

export function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  return bridge().listen(event, (p) => handler(p as T));
}

export interface BootReply {
  key: string | null;
  keychainError: boolean;
  os: string;
  version: string;
  origin: string;
  brand: string;
  brandName: string;
}
