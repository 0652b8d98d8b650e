import { dictionaryOf } from "./dictionaries";
import { en, type TextKey } from "./dictionaries/en";

export type TextParams = Partial<Record<string, string | number>>;
export type Translator = (key: TextKey, params?: TextParams) => string;

const PLACEHOLDER = /\{([A-Za-z0-9_])\}/g;

export function translate(lang: string, key: TextKey, params: TextParams = {}): string {
  // A language whose texts are not loaded (or not known) shows the English ones.
  const own = dictionaryOf(lang)?.[key];
  const text = typeof own === "string" ? own : en[key];
  return text.replace(PLACEHOLDER, (_, name: string) => {
    const value = Object.hasOwn(params, name) ? params[name] : undefined;
    return value === undefined || value === null ? "" : String(value);
  });
}

export const DEFAULT_BRAND_KEY = "vellumcrest";
export const DEFAULT_BRAND_NAME = "Vellumcrest";

// The page's translator: brand words follow the brand the back end names.
export function brandTranslator(lang: string, brandKey: string, brandName: string): Translator {
  return (key, params) =>
    translate(lang, key, params).split(DEFAULT_BRAND_NAME).join(brandName).split(DEFAULT_BRAND_KEY).join(brandKey);
}
