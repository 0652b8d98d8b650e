// The root's state as one value that flows read and change directly, so a flow that has
// waited for an answer always sees the current state, never the one of an older render.
import type { AppState } from "./state";

export type Patch = Partial<AppState>;

// Values that survive renders without causing one.
export interface Counters {
  keyGeneration: number;
  viewGeneration: number;
  modelsGeneration: number;
  started: boolean;
  lastUpdateCheckAt: number;
  lastFocusRefreshAt: number;
}

export interface Store {
  get(): AppState;
  set(patch: Patch): void;
  subscribe(listener: () => void): () => void;
  counters: Counters;
}

export function createStore(initial: AppState): Store {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(patch) {
      state = { ...state, ...patch };
      for (const listener of Array.from(listeners)) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    counters: {
      keyGeneration: 0,
      viewGeneration: 0,
      modelsGeneration: 0,
      started: false,
      lastUpdateCheckAt: 0,
      lastFocusRefreshAt: 0,
    },
  };
}
