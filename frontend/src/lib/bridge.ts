// The desktop shell's page-side interface: `window.__VC_IPC__` calls a named command with
// an argument object and subscribes to a named event. Without it (a page opened outside
// the window) every call rejects with a bare text, like a command the shell refuses.

interface Bridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => unknown>;
}

export interface ShellEvent {
  event: string;
  payload: unknown;
}

const NO_BRIDGE = "the command bridge is not available";

function bridge(): Bridge | undefined {
  return (window as unknown as { __VC_IPC__?: Bridge }).__VC_IPC__;
}

export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const b = bridge();
  if (!b) return Promise.reject(NO_BRIDGE);
  try {
    return Promise.resolve(b.invoke(cmd, args));
  } catch (e) {
    return Promise.reject(e);
  }
}

// Answers a function that ends the subscription.
export async function listen(event: string, handler: (e: ShellEvent) => void): Promise<() => void> {
  const b = bridge();
  if (!b) throw NO_BRIDGE;
  const stop = await b.listen(event, (payload) => handler({ event, payload }));
  return () => {
    // Ending a subscription is fire-and-forget: the listener is gone on the page either way.
    try {
      Promise.resolve(stop()).catch(() => {});
    } catch {
      // nothing to undo
    }
  };
}
