// The one way the views reach the application root: its state, the values derived from it,
// the translator and the operations, read with `useApp()`. Views keep no state of their
// own beyond what an element needs while it is shown (a menu that is open, a field that is
// unmasked) and change the root's state only through the operations.
import { createContext, useContext } from "react";
import type { Translator } from "../i18n/translate";
import type { Operations } from "./operations";
import type { AppState, Derived } from "./state";

export type AppView = AppState &
  Derived &
  Operations & {
    // `translate` in the current language with the brand words of the boot reply.
    t: Translator;
  };

export const AppContext = createContext<AppView | null>(null);

export function useApp(): AppView {
  const view = useContext(AppContext);
  if (!view) throw new Error("useApp outside the application root");
  return view;
}
