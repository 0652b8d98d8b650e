// The stateful half of the application root: it holds the state, runs the start sequence
// and the follow-ups of state and window changes, and hands the view to everything below.
import { useEffect, useLayoutEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { startLanguage } from "../i18n/languages";
import { brandTranslator } from "../i18n/translate";
import { STORAGE_KEYS, storage } from "../lib/storage";
import { AppContext, type AppView } from "./context";
import { createOperations, UPDATE_POLL_INTERVAL_MS } from "./operations";
import { derive, initialState } from "./state";
import { createStore } from "./store";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemDarkQuery(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
  } catch {
    return null;
  }
}

export function AppProvider({ children }: { children: ReactNode }) {
  const [{ store, ops }] = useState(() => {
    const store = createStore(
      initialState(startLanguage(storage.get(STORAGE_KEYS.lang)), storage.get(STORAGE_KEYS.theme) ?? "system"),
    );
    return { store, ops: createOperations(store) };
  });
  const state = useSyncExternalStore(store.subscribe, store.get);
  const derived = derive(state);
  const { lang, theme, bootInfo } = state;
  const { brandKey, brandName } = derived;

  // The start sequence runs once per page load; `started` keeps a second mount from repeating it.
  useEffect(() => {
    ops.start();
  }, [ops]);

  useEffect(() => {
    const onFocus = () => ops.onWindowFocus();
    window.addEventListener("focus", onFocus);
    const poll = setInterval(() => void ops.periodicUpdateCheck(), UPDATE_POLL_INTERVAL_MS);
    return () => {
      window.removeEventListener("focus", onFocus);
      clearInterval(poll);
      ops.dispose();
    };
  }, [ops]);

  useLayoutEffect(() => {
    document.documentElement.lang = lang;
    storage.set(STORAGE_KEYS.lang, lang);
  }, [lang]);

  useLayoutEffect(() => {
    const root = document.documentElement;
    if (theme !== "system") {
      root.setAttribute("data-theme", theme);
      return;
    }
    const query = systemDarkQuery();
    const apply = () => root.setAttribute("data-theme", query?.matches ? "dark" : "light");
    apply();
    query?.addEventListener?.("change", apply);
    return () => query?.removeEventListener?.("change", apply);
  }, [theme]);

  useLayoutEffect(() => {
    if (!bootInfo) return;
    document.documentElement.setAttribute("data-brand", bootInfo.brand);
    document.title = bootInfo.brandName;
    // The second brand's look is dark unless the user picked an appearance.
    if (bootInfo.brand === "fennelgate" && storage.get(STORAGE_KEYS.theme) === null) store.set({ theme: "dark" });
  }, [bootInfo, store]);

  const t = useMemo(() => brandTranslator(lang, brandKey, brandName), [lang, brandKey, brandName]);
  const view: AppView = { ...state, ...derived, ...ops, t };

  return <AppContext.Provider value={view}>{children}</AppContext.Provider>;
}
