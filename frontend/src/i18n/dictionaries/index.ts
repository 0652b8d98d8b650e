import type { LanguageCode } from "../languages";
import { de } from "./de";
import { en, type TextKey } from "./en";
import { es } from "./es";
import { fr } from "./fr";
import { hi } from "./hi";
import { ja } from "./ja";
import { ko } from "./ko";
import { ptBR } from "./ptBR";
import { ru } from "./ru";
import { zhCN } from "./zhCN";
import { zhHK } from "./zhHK";

export type Dictionary = Record<TextKey, string>;

export const DICTIONARIES: Record<LanguageCode, Dictionary> = {
  en,
  hi,
  es,
  "pt-BR": ptBR,
  ja,
  fr,
  ru,
  de,
  ko,
  "zh-HK": zhHK,
  "zh-CN": zhCN,
};
