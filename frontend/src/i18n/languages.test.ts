import { afterEach, describe, expect, it, vi } from "vitest";
import { LANGUAGES, localeOf, normalizeLanguage, pickLanguage, startLanguage } from "./languages";

afterEach(() => vi.restoreAllMocks());

// One table of tags: what normalizeLanguage makes of each.
const TAGS: [string | null | undefined, string | null][] = [
  [undefined, null],
  [null, null],
  ["", null],
  ["en", "en"],
  ["en-GB", "en"],
  ["EN-us", "en"],
  ["en_US", null],
  ["hi-IN", "hi"],
  ["es-419", "es"],
  ["ja", "ja"],
  ["fr-CA", "fr"],
  ["ru", "ru"],
  ["de-AT", "de"],
  ["ko-KR", "ko"],
  ["pt", "pt-BR"],
  ["pt-PT", "pt-BR"],
  ["pt-BR", "pt-BR"],
  ["zh", "zh-CN"],
  ["zh-CN", "zh-CN"],
  ["zh-SG", "zh-CN"],
  ["zh-Hans", "zh-CN"],
  ["zh-Hans-HK", "zh-HK"],
  ["zh-TW", "zh-HK"],
  ["zh-HK", "zh-HK"],
  ["zh-MO", "zh-HK"],
  ["zh-Hant", "zh-HK"],
  ["zh-Hant-HK", "zh-HK"],
  ["zh_TW", null],
  ["it", null],
  ["it-IT", null],
  ["C", null],
  ["english", null],
  ["-en", null],
];

describe("normalizeLanguage", () => {
  it.each(TAGS)("%j gives %j", (tag, code) => {
    expect(normalizeLanguage(tag)).toBe(code);
  });
});

describe("pickLanguage", () => {
  it.each<[string[] | undefined, string]>([
    [["it-IT", "de-DE", "fr"], "de"],
    [["zh-TW", "en"], "zh-HK"],
    [["it", "nl", "C"], "en"],
    [[], "en"],
    [undefined, "en"],
    [["", "pt"], "pt-BR"],
  ])("%j gives %s", (list, code) => {
    expect(pickLanguage(list)).toBe(code);
  });
});

describe("startLanguage", () => {
  it("keeps a stored language over the system's", () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["fr-FR"]);
    expect(startLanguage("zh-Hant-HK")).toBe("zh-HK");
    expect(startLanguage("it")).toBe("fr");
    expect(startLanguage(null)).toBe("fr");
  });
});

describe("LANGUAGES", () => {
  it("lists eleven languages, each with its locale", () => {
    expect(LANGUAGES.map((l) => l.code)).toEqual(["en", "hi", "es", "pt-BR", "ja", "fr", "ru", "de", "ko", "zh-HK", "zh-CN"]);
    expect(localeOf("ja")).toBe("ja-JP");
    expect(localeOf("xx")).toBe("en-US");
    for (const l of LANGUAGES) expect(normalizeLanguage(l.code)).toBe(l.code);
  });
});
