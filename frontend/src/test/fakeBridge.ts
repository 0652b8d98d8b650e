// The back end replaced at the page's bridge (`window.__VC_IPC__`): every call is recorded,
// and each command answers from its script: a reply, a rejection, or an answer the test
// gives later. Commands without a script answer null, like the fire-and-forget ones.

export type Answer = { ok: unknown } | { err: unknown } | Deferred;

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

export class Deferred {
  promise: Promise<unknown>;
  resolve!: (v: unknown) => void;
  reject!: (e: unknown) => void;
  called = false;
  constructor() {
    this.promise = new Promise((res, rej) => {
      this.resolve = res;
      this.reject = rej;
    });
  }
}

export const ok = (value: unknown): Answer => ({ ok: value });
export const err = (value: unknown): Answer => ({ err: value });

export class FakeBridge {
  calls: Call[] = [];
  private scripts = new Map<string, Answer[]>();
  private listeners = new Map<string, Set<(p: unknown) => void>>();
  listenFails = false;
  unlistened = 0;

  // Answers for the next calls of a command, in order; the last one repeats.
  on(cmd: string, ...answers: Answer[]): this {
    this.scripts.set(cmd, answers);
    return this;
  }

  // A reply the test gives later, for the next call of the command.
  later(cmd: string): Deferred {
    const d = new Deferred();
    const queue = this.scripts.get(cmd) ?? [];
    this.scripts.set(cmd, [d, ...queue]);
    return d;
  }

  emit(event: string, payload: unknown) {
    for (const fn of Array.from(this.listeners.get(event) ?? [])) fn(payload);
  }

  // The command names called, without the usage events and reports.
  names(): string[] {
    return this.calls.filter((c) => !["track", "report", "log_ui_error"].includes(c.cmd)).map((c) => c.cmd);
  }

  tracked(): string[] {
    return this.calls.filter((c) => c.cmd === "track").map((c) => `${c.args.name} ${c.args.detail}`);
  }

  count(cmd: string): number {
    return this.calls.filter((c) => c.cmd === cmd).length;
  }

  clear() {
    this.calls = [];
  }

  install() {
    const api = {
      invoke: (cmd: string, args: Record<string, unknown>) => this.invoke(cmd, args),
      listen: async (event: string, fn: (p: unknown) => void) => {
        if (this.listenFails) throw "listen refused";
        if (!this.listeners.has(event)) this.listeners.set(event, new Set());
        this.listeners.get(event)!.add(fn);
        return async () => {
          this.unlistened += 1;
          this.listeners.get(event)?.delete(fn);
        };
      },
    };
    (window as unknown as { __VC_IPC__?: unknown }).__VC_IPC__ = api;
    return this;
  }

  private invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args: structuredClone(args) });
    const queue = this.scripts.get(cmd);
    if (!queue || queue.length === 0) return Promise.resolve(null);
    const answer = queue.length > 1 ? queue.shift()! : queue[0];
    if (answer instanceof Deferred) {
      if (answer.called) return new Promise(() => {});
      answer.called = true;
      return answer.promise;
    }
    return "ok" in answer ? Promise.resolve(answer.ok) : Promise.reject(answer.err);
  }
}

export function removeBridge() {
  delete (window as unknown as { __VC_IPC__?: unknown }).__VC_IPC__;
}
