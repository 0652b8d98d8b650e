// English travels in the page's script; every other language is a script of its own,
// loaded when it is first needed, so the window loads only the texts it shows.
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

const loaded = new Map<string, Dictionary>([["en", en]]);

// The dictionary of a language already loaded; undefined for any other text.
export function dictionaryOf(lang: string): Dictionary | undefined {
  return loaded.get(lang);
}

// Loads a language's texts once. Answers whether they are there; it never rejects (a
// language whose script cannot be loaded shows the English texts).
export async function loadLanguage(lang: string): Promise<boolean> {
  if (loaded.has(lang)) return true;
  if (!Object.hasOwn(LOADERS, lang)) return false;
  try {
    loaded.set(lang, await LOADERS[lang as keyof typeof LOADERS]());
    return true;
  } catch {
    return false;
  }
}
