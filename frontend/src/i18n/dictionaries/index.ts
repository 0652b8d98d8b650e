// English is part of the page; every other language is its own script, loaded when the
// language is first used, so the window loads only the texts it shows.
import type { LanguageCode } from "../languages";
import { en, type TextKey } from "./en";

export type Dictionary = Record<TextKey, string>;

const LOADERS: Record<Exclude<LanguageCode, "en">, () => Promise<Dictionary>> = {
  hi: () => import("./hi").then((m) => m.hi),
  es: () => import("./es").then((m) => m.es),
  "pt-BR": () => import("./ptBR").then((m) => m.ptBR),
  ja: () => import("./ja").then((m) => m.ja),
  fr: () => import("./fr").then((m) => m.fr),
  ru: () => import("./ru").then((m) => m.ru),
  de: () => import("./de").then((m) => m.de),
  ko: () => import("./ko").then((m) => m.ko),
  "zh-HK": () => import("./zhHK").then((m) => m.zhHK),
  "zh-CN": () => import("./zhCN").then((m) => m.zhCN),
};

const loaded: Partial<Record<string, Dictionary>> = { en };
const pending = new Map<string, Promise<void>>();

export const DICTIONARY_CODES = ["en", ...Object.keys(LOADERS)] as LanguageCode[];

// The dictionary of a language once it has loaded.
export function loadedDictionary(code: string): Dictionary | undefined {
  return Object.hasOwn(loaded, code) ? loaded[code] : undefined;
}

// Loads a language's texts; resolves when they are there, or when they cannot be (the
// page then shows English). Never rejects.
export function loadDictionary(code: string): Promise<void> {
  if (loadedDictionary(code) || !Object.hasOwn(LOADERS, code)) return Promise.resolve();
  let p = pending.get(code);
  if (!p) {
    p = LOADERS[code as keyof typeof LOADERS]()
      .then((d) => {
        loaded[code] = d;
      })
      .catch(() => {
        pending.delete(code);
      });
    pending.set(code, p);
  }
  return p;
}
