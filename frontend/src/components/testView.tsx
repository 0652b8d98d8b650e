// Renders a view over a chosen application state, with every operation a recorded mock:
// views are tested as what they show and which operation each control runs.
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { vi, type Mock } from "vitest";
import { AppContext, type AppView } from "../app/context";
import { derive, initialState, type AppState, type Derived } from "../app/state";
import { brandTranslator } from "../i18n/translate";
import { DiagnosticsButtonContext } from "./DiagnosticsUpload";

export type Ops = Record<string, Mock>;

export function viewOf(state: Partial<AppState> = {}, derived: Partial<Derived> = {}, ops: Ops = {}): AppView {
  const s: AppState = { ...initialState("en", "system"), ...state };
  const d: Derived = { ...derive(s), ...derived };
  const base: Record<string | symbol, unknown> = { ...s, ...d, t: brandTranslator(s.lang, d.brandKey, d.brandName) };
  return new Proxy(base, {
    get(target, key) {
      if (key in target || typeof key !== "string") return target[key];
      return (ops[key] ??= vi.fn());
    },
  }) as unknown as AppView;
}

export const DIAGNOSTICS = (
  <button type="button" data-testid="diag">
    Upload diagnostic logs
  </button>
);

export function renderView(ui: ReactNode, state: Partial<AppState> = {}, derived: Partial<Derived> = {}) {
  const ops: Ops = {};
  const wrap = (view: AppView) => (
    <AppContext.Provider value={view}>
      <DiagnosticsButtonContext.Provider value={DIAGNOSTICS}>{ui}</DiagnosticsButtonContext.Provider>
    </AppContext.Provider>
  );
  const result = render(wrap(viewOf(state, derived, ops)));
  return {
    ...result,
    ops,
    // Shows the same view over another state; the recorded operations stay.
    update: (next: Partial<AppState>, nextDerived: Partial<Derived> = {}) =>
      result.rerender(wrap(viewOf({ ...state, ...next }, { ...derived, ...nextDerived }, ops))),
  };
}

export { tool } from "../test/fixtures";

export const BOOT = {
  key: "vc-ab…wxyz",
  keychainError: false,
  version: "1.1.0",
  origin: "https://api.vellumcrest.ai",
  brand: "vellumcrest",
  brandName: "Vellumcrest",
};

export const MODELS = {
  cc: { models: ["claude-sonnet-5", "claude-opus-5"], default: "claude-opus-5" },
  cx: { models: ["gpt-6"], default: "gpt-6" },
  oc: { models: [], default: null },
  cd: { models: ["claude-sonnet-5"], default: "claude-sonnet-5" },
  km: { models: [], default: null },
  gm: { models: [], default: null },
  wb: { models: [], default: null },
};
