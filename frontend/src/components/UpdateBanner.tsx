import { useApp } from "../app/context";
import { localeOf } from "../i18n/languages";
import type { Translator } from "../i18n/translate";
import type { InstallState } from "../app/state";
import type { TextKey } from "../i18n/dictionaries/en";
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
  // The kind install_update named when it failed ("" for none).
  installFailure: string;
  checkFailed: boolean;
  required: boolean;
  blockedForm: boolean;
  // The blocked tool is connected: its settings can still be restored.
  blockedConnected: boolean;
}

// Why an install failed and what to do, by the kind the back end named.
const INSTALL_FAILURES: Record<string, TextKey> = {
  check: "updWhyCheck",
  net: "updWhyNet",
  download: "updWhyDownload",
  signature: "updWhySignature",
  install: "updWhyInstall",
};

export function installFailureText(t: Translator, kind: string): string {
  return t(Object.hasOwn(INSTALL_FAILURES, kind) ? INSTALL_FAILURES[kind] : "updWhyOther");
}

export function updateBody(t: Translator, lang: string, f: UpdateFacts): string | null {
  const available = f.info?.available === true;
  const s = f.installState;
  if (s === "failed") return installFailureText(t, f.installFailure);
  if (s === "starting") return t("updStarting");
  if (s && s.stage === "install") return t("updInstalling");
  if (s && s.stage === "download") return t("updProgress", { n: progressAmount(lang, s.downloaded, s.total) });
  if (available && !f.info?.checked) return t("updFail");
  if (available && !f.required) return t("updB");
  // Restore is mentioned only for a tool that has something to restore.
  if (f.blockedForm) return t(f.blockedConnected ? "blockedB" : "blockedOffB");
  return null;
}

export function updateTitle(t: Translator, f: UpdateFacts): string {
  if (f.required) return t("updRequired");
  if (f.installState === "failed") return t("updInstallFail");
  if (f.info?.available) return t("upd", { v: f.info.version });
  // No version to update to: connecting is paused, not waiting for an update.
  if (f.blockedForm) return t("blockedOff");
  return t("updFail");
}

export function UpdateBanner({
  dismissible = false,
  blockedForm = false,
  blockedConnected = false,
  heading = false,
}: {
  dismissible?: boolean;
  blockedForm?: boolean;
  blockedConnected?: boolean;
  heading?: boolean;
}) {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, updateInfo, installState, updateCheckFailed, updateRequired, working, installing, updateOffered } = app;
  const facts: UpdateFacts = {
    info: updateInfo,
    installState,
    installFailure: app.installFailure,
    checkFailed: updateCheckFailed,
    required: updateRequired,
    blockedForm,
    blockedConnected,
  };
  const failed = installState === "failed";
  const available = updateInfo?.available === true;
  const error = failed || (updateCheckFailed && !available);
  const busy = working || installing;
  // The feed answered that this version is the newest: there is nothing to download yet.
  const knownCurrent = updateInfo?.checked === true && !available;
  return (
    <Banner
      error={error}
      icon={error ? "alert" : "download"}
      title={updateTitle(t, facts)}
      body={updateBody(t, app.lang, facts)}
      heading={heading}
    >
      {/* Only an update the feed offers can be installed; without one the download page is
          the way to a new version, and the first action. */}
      {updateOffered ? (
        <Button kind={dismissible ? "outlined" : "filled"} disabled={busy} onClick={() => void app.startInstall()}>
          {t("updNow")}
        </Button>
      ) : null}
      {updateRequired || failed || updateCheckFailed || updateInfo?.checked === false || (blockedForm && !knownCurrent) ? (
        <Button kind={dismissible || updateOffered ? "outlined" : "filled"} onClick={() => app.openPage("update")}>
          {t("updDownload")}
        </Button>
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
