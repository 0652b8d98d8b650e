// Every language's texts are loaded in tests, as if each had been picked once, so a test
// that renders a language sees its own texts.
import { loadLanguage } from "../i18n/dictionaries";
import { LANGUAGES } from "../i18n/languages";

await Promise.all(LANGUAGES.map((l) => loadLanguage(l.code)));
