import { Fragment, type ReactNode } from "react";
import { useApp, type AppView } from "../app/context";
import { listedAsConnected } from "../app/state";
import { Banner } from "../components/Banner";
import { Button } from "../components/Button";
import { useDiagnosticsButton } from "../components/DiagnosticsUpload";
import { toolName } from "../lib/catalogue";
import { flagFromFileError, keyFailureCause } from "../lib/problems";
import type { ToolFailure } from "../lib/types";

// Whether the failures are a key change's. A restore all or key removal that failed
// somewhere fills them too, for its own dialog, which empties them when it closes: while it
// is open they are not a key change's.
export function keyFailuresShown(app: AppView): boolean {
  return app.failures.length > 0 && app.dialog !== "removeFail";
}

// The file a failure names, as the tools list shows it.
function fileOf(f: ToolFailure): string {
  return flagFromFileError(f.problem)?.detail ?? "";
}

// What a partial key change did: the application and the other connected tools took the
// new key; the failed tools still use the old one, each for its cause, in its file.
export function keyFailuresBody(app: AppView): ReactNode {
  const { t, failures } = app;
  const failed = new Set(failures.map((f) => f.tool));
  const others = app.toolList.some((x) => listedAsConnected(x) && !failed.has(x.id));
  const path = (f: ToolFailure) => (fileOf(f) === "" ? null : <span className="mono"> {fileOf(f)}</span>);
  if (failures.length === 1) {
    const [f] = failures;
    const perm = flagFromFileError(f.problem)?.flag === "perm";
    const sentence =
      perm && others
        ? t("partB")
        : [keyFailureCause(t, f.problem), t("oldKeyOne"), others ? t("othersUpd") : ""].filter(Boolean).join(" ");
    return (
      <>
        {sentence}
        {path(f)}
      </>
    );
  }
  return (
    <>
      {[t("oldKeyMany"), others ? t("othersUpd") : ""].filter(Boolean).join(" ")}
      {failures.map((f, i) => (
        <Fragment key={i}>
          {` ${toolName(f.tool)}: ${keyFailureCause(t, f.problem)}`}
          {path(f)}
        </Fragment>
      ))}
    </>
  );
}

// The tools that kept the old key after a key change, whatever stopped each one; shown on
// every screen a key change starts from, until "Got it" or a retry that succeeds.
export function KeyFailuresBanner() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, failures } = app;
  if (!keyFailuresShown(app)) return null;
  return (
    <Banner
      error
      title={t("partT", { t: failures.map((f) => toolName(f.tool)).join(", ") })}
      body={keyFailuresBody(app)}
    >
      <Button onClick={app.clearFailures}>{t("gotit")}</Button>
      <Button kind="tonal" disabled={app.working} onClick={() => void app.retryKeyChange()}>
        {t("retry")}
      </Button>
      {diagnostics}
    </Banner>
  );
}
