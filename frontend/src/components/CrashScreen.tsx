import { translate, type TextParams } from "../i18n/translate";
import type { TextKey } from "../i18n/dictionaries/en";
import { commands } from "../lib/commands";
import { Banner } from "./Banner";
import { Button } from "./Button";
import { useDiagnosticsUpload } from "./DiagnosticsUpload";

// Shown for good once rendering failed. It depends on nothing of the application root:
// the language as chosen at start, and the texts without the brand replacement. It is the
// whole page: its main landmark, its title the level-one heading.
export function CrashScreen({ lang }: { lang: string }) {
  const t = (key: TextKey, params?: TextParams) => translate(lang, key, params);
  const diagnostics = useDiagnosticsUpload(t, lang);
  return (
    <main className="center crash">
      <Banner error heading title={t("crashT")}>
        <Button kind="filled" onClick={() => void commands.restart().catch(() => {})}>
          {t("restartApp")}
        </Button>
        {diagnostics.button}
      </Banner>
      {diagnostics.dialog}
    </main>
  );
}
