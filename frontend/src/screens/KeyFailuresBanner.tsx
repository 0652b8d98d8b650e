import { useApp, type AppView } from "../app/context";
import { Banner } from "../components/Banner";
import { Button } from "../components/Button";
import { useDiagnosticsButton } from "../components/DiagnosticsUpload";
import { toolName } from "../lib/catalogue";
import { FLAG_MESSAGES, flagFromFileError } from "../lib/problems";

// Whether the failures are a key change's. A restore all or key removal that failed
// somewhere fills them too, for its own dialog, which empties them when it closes: while it
// is open they are not a key change's.
export function keyFailuresShown(app: AppView): boolean {
  return app.failures.length > 0 && app.dialog !== "removeFail";
}

// The tools that kept the old key after a key change, whatever stopped each one; shown on
// every screen a key change starts from, until "Got it" or a retry that succeeds.
export function KeyFailuresBanner() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, failures } = app;
  if (!keyFailuresShown(app)) return null;
  const messages: string[] = [];
  for (const f of failures) {
    const flag = flagFromFileError(f.problem);
    const text = t(flag ? FLAG_MESSAGES[flag.flag].title : "eIo");
    if (!messages.includes(text)) messages.push(text);
  }
  return (
    <Banner error title={t("partT", { t: failures.map((f) => toolName(f.tool)).join(", ") })} body={messages.join(" ")}>
      <Button onClick={app.clearFailures}>{t("gotit")}</Button>
      <Button kind="tonal" disabled={app.working} onClick={() => void app.retryKeyChange()}>
        {t("retry")}
      </Button>
      {diagnostics}
    </Banner>
  );
}
