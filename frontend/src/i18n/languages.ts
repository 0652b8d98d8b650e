// The supported languages in menu order, and how a language tag becomes one of them.

export const LANGUAGES = [
  { code: "en", name: "English", locale: "en-US" },
  { code: "hi", name: "हिन्दी", locale: "hi-IN" },
  { code: "es", name: "Español", locale: "es" },
  { code: "pt-BR", name: "Português (Brasil)", locale: "pt-BR" },
  { code: "ja", name: "日本語", locale: "ja-JP" },
  { code: "fr", name: "Français", locale: "fr" },
  { code: "ru", name: "Русский", locale: "ru-RU" },
  { code: "de", name: "Deutsch", locale: "de-DE" },
  { code: "ko", name: "한국어", locale: "ko-KR" },
  { code: "zh-HK", name: "繁體中文（香港）", locale: "zh-HK" },
  { code: "zh-CN", name: "简体中文", locale: "zh-CN" },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]["code"];

const PLAIN_CODES: readonly string[] = ["en", "hi", "es", "ja", "fr", "ru", "de", "ko"];
const TRADITIONAL_CHINESE: readonly string[] = ["hk", "tw", "mo", "hant"];

export function isLanguageCode(value: unknown): value is LanguageCode {
  return LANGUAGES.some((l) => l.code === value);
}

// The number and currency locale of a language; "en-US" for a code without a row.
export function localeOf(code: string): string {
  return LANGUAGES.find((l) => l.code === code)?.locale ?? "en-US";
}

export function normalizeLanguage(tag: string | null | undefined): LanguageCode | null {
  if (typeof tag !== "string" || tag === "") return null;
  const [primary, ...rest] = tag.toLowerCase().split("-");
  if (primary === "zh") return rest.some((s) => TRADITIONAL_CHINESE.includes(s)) ? "zh-HK" : "zh-CN";
  if (primary === "pt") return "pt-BR";
  return PLAIN_CODES.includes(primary) ? (primary as LanguageCode) : null;
}

export function pickLanguage(preferred: readonly string[] | null | undefined): LanguageCode {
  for (const tag of preferred ?? []) {
    const code = normalizeLanguage(tag);
    if (code) return code;
  }
  return "en";
}

function systemLanguages(): readonly string[] {
  try {
    const list = navigator.languages;
    if (Array.isArray(list) && list.length > 0) return list;
    return navigator.language ? [navigator.language] : [];
  } catch {
    return [];
  }
}

// The language at start: the stored choice when it is one we know, else the system's.
export function startLanguage(stored: string | null): LanguageCode {
  return normalizeLanguage(stored) ?? pickLanguage(systemLanguages());
}
