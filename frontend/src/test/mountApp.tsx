// Mounts the application root's state under strict mode with a probe that keeps the latest
// view, so tests read state and call operations exactly as the views do.
import { act, render } from "@testing-library/react";
import { StrictMode } from "react";
import { vi } from "vitest";
import { AppProvider } from "../app/AppProvider";
import { useApp, type AppView } from "../app/context";

export interface Mounted {
  view(): AppView;
  unmount(): void;
}

export function mountApp(): Mounted {
  let latest: AppView | null = null;
  function Probe() {
    latest = useApp();
    return null;
  }
  const r = render(
    <StrictMode>
      <AppProvider>
        <Probe />
      </AppProvider>
    </StrictMode>,
  );
  return { view: () => latest!, unmount: r.unmount };
}

// Lets every answer already given run through its flow: every queued promise job and, with
// real timers, every zero-delay timer.
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) {
      if (vi.isFakeTimers()) {
        for (let j = 0; j < 50; j++) await Promise.resolve();
      } else {
        await new Promise((r) => setTimeout(r, 0));
      }
    }
  });
}

// Starts an operation as a view would (without waiting for its end), then settles.
export async function run(fn: () => unknown): Promise<void> {
  await act(async () => {
    fn();
  });
  await settle();
}
