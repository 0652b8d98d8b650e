import { useApp } from "../app/context";
import { localeOf } from "../i18n/languages";
import type { Translator } from "../i18n/translate";
import type { InstallState } from "../app/state";
import type { UpdateCheckResult } from "../lib/types";
import { Banner } from "./Banner";
import { Button } from "./Button";
import { useDiagnosticsButton } from "./DiagnosticsUpload";

// The download share as a rounded percentage (never above 100), or megabytes when the
// size is unknown.
export function progressAmount(lang: string, downloaded: number, total: number | null): string {
  const locale = localeOf(lang);
  if (typeof total === "number" && total !== 0 && Number.isFinite(total)) {
    return new Intl.NumberFormat(locale, { style: "percent" }).format(Math.min(1, downloaded / total));
  }
  return new Intl.NumberFormat(locale, { style: "unit", unit: "megabyte", maximumFractionDigits: 1 }).format(
    downloaded / 1_000_000,
  );
}

interface UpdateFacts {
  info: UpdateCheckResult | null;
  installState: InstallState;
  checkFailed: boolean;
  required: boolean;
  blockedForm: boolean;
}

export function updateBody(t: Translator, lang: string, f: UpdateFacts): string | null {
  const available = f.info?.available === true;
  const s = f.installState;
  if (s === "failed") return f.required ? t("updInstallFail") : null;
  if (s === "starting") return t("updStarting");
  if (s && s.stage === "install") return t("updInstalling");
  if (s && s.stage === "download") return t("updProgress", { n: progressAmount(lang, s.downloaded, s.total) });
  if (available && !f.info?.checked) return t("updFail");
  if (available && !f.required) return t("updB");
  if (f.blockedForm) return t("blockedB");
  return null;
}

export function updateTitle(t: Translator, f: UpdateFacts): string {
  if (f.required) return t("updRequired");
  if (f.installState === "failed") return t("updInstallFail");
  if (f.info?.available) return t("upd", { v: f.info.version });
  if (f.blockedForm) return t("blocked");
  return t("updFail");
}

export function UpdateBanner({
  dismissible = false,
  blockedForm = false,
  heading = false,
}: {
  dismissible?: boolean;
  blockedForm?: boolean;
  heading?: boolean;
}) {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, updateInfo, installState, updateCheckFailed, updateRequired, working, installing } = app;
  const facts: UpdateFacts = {
    info: updateInfo,
    installState,
    checkFailed: updateCheckFailed,
    required: updateRequired,
    blockedForm,
  };
  const failed = installState === "failed";
  const available = updateInfo?.available === true;
  const error = failed || (updateCheckFailed && !available);
  const busy = working || installing;
  return (
    <Banner
      error={error}
      icon={error ? "alert" : "download"}
      title={updateTitle(t, facts)}
      body={updateBody(t, app.lang, facts)}
      heading={heading}
    >
      {/* Only an update there is can be installed: the blocked form without one explains
          itself and points to the download page. */}
      {updateRequired || available || failed ? (
        <Button kind={dismissible ? "outlined" : "filled"} disabled={busy} onClick={() => void app.startInstall()}>
          {t("updNow")}
        </Button>
      ) : null}
      {updateRequired || failed || updateCheckFailed || updateInfo?.checked === false || blockedForm ? (
        <Button onClick={() => app.openPage("update")}>{t("updDownload")}</Button>
      ) : null}
      {updateRequired ? (
        <Button disabled={busy} onClick={() => app.setDialog("all")}>
          {t("all")}
        </Button>
      ) : null}
      {updateRequired || failed || updateCheckFailed || blockedForm ? diagnostics : null}
      {dismissible && !installing ? <Button onClick={() => app.dismissUpdate()}>{t("later")}</Button> : null}
    </Banner>
  );
}
