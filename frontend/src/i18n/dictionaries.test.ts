import { describe, expect, it, vi } from "vitest";
import { de } from "./dictionaries/de";
import { en } from "./dictionaries/en";
import { es } from "./dictionaries/es";
import { fr } from "./dictionaries/fr";
import { hi } from "./dictionaries/hi";
import { ja } from "./dictionaries/ja";
import { ko } from "./dictionaries/ko";
import { ptBR } from "./dictionaries/ptBR";
import { ru } from "./dictionaries/ru";
import { zhCN } from "./dictionaries/zhCN";
import { zhHK } from "./dictionaries/zhHK";
import { LANGUAGES } from "./languages";

const DICTIONARIES = { en, hi, es, "pt-BR": ptBR, ja, fr, ru, de, ko, "zh-HK": zhHK, "zh-CN": zhCN };

const placeholders = (text: string) => (text.match(/\{[A-Za-z0-9_]\}/g) ?? []).sort();
const count = (text: string, word: string) => text.split(word).length - 1;
const keys = Object.keys(en) as (keyof typeof en)[];

describe("dictionaries", () => {
  it("has 201 English texts", () => {
    expect(keys).toHaveLength(201);
  });

  it("loads each language's own dictionary once, when first asked", async () => {
    vi.resetModules();
    const fresh = await import("./dictionaries");
    expect(fresh.dictionaryOf("en")).toEqual(en);
    for (const { code } of LANGUAGES.filter((l) => l.code !== "en")) {
      expect(fresh.dictionaryOf(code), code).toBeUndefined();
      expect(await fresh.loadLanguage(code), code).toBe(true);
      expect(fresh.dictionaryOf(code), code).toEqual(DICTIONARIES[code]);
    }
    expect(Object.keys(DICTIONARIES).sort()).toEqual(LANGUAGES.map((l) => l.code).sort());
  });

  it.each(["it", "", "__proto__", "toString", "EN"])("loads nothing for %j", async (code) => {
    vi.resetModules();
    const fresh = await import("./dictionaries");
    expect(await fresh.loadLanguage(code)).toBe(false);
    expect(fresh.dictionaryOf(code)).toBeUndefined();
  });

  describe.each(LANGUAGES.map((l) => l.code).filter((c) => c !== "en"))("%s", (code) => {
    const dictionary = DICTIONARIES[code];

    it("holds exactly the English keys, each with a text", () => {
      expect(Object.keys(dictionary)).toEqual(keys);
      for (const key of keys) expect(dictionary[key], key).toMatch(/\S/);
    });

    it("keeps every placeholder of each text", () => {
      for (const key of keys) expect(placeholders(dictionary[key]), key).toEqual(placeholders(en[key]));
    });

    it("keeps the brand words where the English names the product", () => {
      for (const key of keys) {
        const text = dictionary[key];
        // the brand replacement finds them only when they stand as in English
        expect(count(text, "Vellumcrest") > 0, key).toBe(count(en[key], "Vellumcrest") > 0);
        expect(count(text, "vellumcrest"), key).toBe(count(en[key], "vellumcrest"));
      }
    });

    it("keeps technical names untranslated", () => {
      for (const key of keys) {
        for (const word of en[key].match(/[A-Z][A-Z_]{3,}|~\/\S+|\.env\b|\bagy\b|modelProvider|"gemini"|Cherry Studio|Claude|Codex|Gemini CLI|DeepSeek Harness|Antigravity|WorkBuddy|ChatGPT|MCP|Workspace/g) ?? [])
          expect(dictionary[key], `${key}: ${word}`).toContain(word);
      }
    });
  });
});
