// The start language's texts are loaded before the page mounts: this module's top-level
// await holds back every module that imports it, so the first screen is drawn in its own
// language, never in English first.
import { STORAGE_KEYS, storage } from "../lib/storage";
import { loadLanguage } from "./dictionaries";
import { startLanguage } from "./languages";

await loadLanguage(startLanguage(storage.get(STORAGE_KEYS.lang)));
