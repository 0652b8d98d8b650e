import { useApp } from "../app/context";
import { Button } from "../components/Button";
import { useDiagnosticsButton } from "../components/DiagnosticsUpload";
import { Icon } from "../components/Icon";
import { UpdateBanner } from "../components/UpdateBanner";
import { isLanguageCode, LANGUAGES } from "../i18n/languages";
import { formatBalance } from "../lib/balance";
import { KeyFailuresBanner } from "./KeyFailuresBanner";

const APPEARANCES = [
  ["sys", "system"],
  ["light", "light"],
  ["dark", "dark"],
] as const;

export function SettingsView() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, working, updateInfo, installState } = app;
  const failedInstall = installState === "failed";
  const upToDate =
    updateInfo?.checked === true &&
    !updateInfo.available &&
    !app.checkingUpdate &&
    !app.updateCheckFailed &&
    installState === null;
  const showUpdate = updateInfo?.available === true || app.updateCheckFailed || installState !== null;
  const topUp = (
    <Button kind="cta" onClick={() => app.openPage("workspace")}>
      <Icon name="plus" />
      {t("topup")}
    </Button>
  );
  return (
    <main className="page settings">
      <KeyFailuresBanner />
      <section>
        <h2 className="lab">{t("gGeneral")}</h2>
        <div className="grp">
          <div className="row">
            <div className="nm row-copy" id="settings-lang">
              {t("lang")}
            </div>
            <div className="select-control language-select">
              <select
                aria-labelledby="settings-lang"
                value={app.lang}
                onChange={(e) => {
                  if (isLanguageCode(e.target.value)) app.setLang(e.target.value);
                }}
              >
                {LANGUAGES.map((l) => (
                  <option key={l.code} value={l.code} lang={l.code}>
                    {l.name}
                  </option>
                ))}
              </select>
              <Icon name="down" />
            </div>
          </div>
          <div className="row appearance-row">
            <div className="nm row-copy">{t("appear")}</div>
            <div className="segments" role="group" aria-label={t("appear")}>
              {APPEARANCES.map(([key, value]) => (
                <button key={value} type="button" aria-pressed={app.theme === value} onClick={() => app.setTheme(value)}>
                  {t(key)}
                </button>
              ))}
            </div>
          </div>
        </div>
      </section>
      <section>
        <h2 className="lab">{t("gAccount")}</h2>
        <div className="grp">
          <div className="row">
            <div className="row-copy">
              <div className="nm">{t("keyL")}</div>
              <div className="sub mono">{app.bootInfo?.key ?? ""}</div>
            </div>
            <Button onClick={app.openKeyDialog}>{t("chgKey")}</Button>
          </div>
          <div className="row">
            <div className="row-copy">
              <div className="nm">{t("balance")}</div>
              <div className="sub mono">{formatBalance(app.lang, app.balanceInfo)}</div>
            </div>
            {topUp}
          </div>
        </div>
      </section>
      <section>
        <h2 className="lab">{t("gMaint")}</h2>
        <div className="grp">
          <div className="row">
            <div className="row-copy">
              <div className="nm">{t("allTools")}</div>
              <div className="sub">{t("allB")}</div>
            </div>
            <Button disabled={working} onClick={() => app.setDialog("all")}>
              {t("all")}
            </Button>
          </div>
          {app.updateCheckFailed || failedInstall ? null : (
            <div className="row">
              <div className="row-copy">
                <div className="nm">{t("diag")}</div>
                <div className="sub">{t("diagB")}</div>
              </div>
              {diagnostics}
            </div>
          )}
        </div>
      </section>
      <section className="about">
        <h2 className="lab">{t("gAbout")}</h2>
        <div className="grp">
          <div className="row">
            <div className="row-copy">
              <div className="nm">
                {t("version")} {app.bootInfo?.version ?? ""}
              </div>
              {upToDate ? (
                <div className="sub status-line">
                  <span className="dot on" />
                  <span>{t("upToDate")}</span>
                </div>
              ) : null}
            </div>
            <Button disabled={app.checkingUpdate || app.installing} onClick={() => void app.checkForUpdates()}>
              {t("check")}
            </Button>
          </div>
        </div>
        {showUpdate ? <UpdateBanner /> : null}
      </section>
      <div className="center-actions">
        <Button kind="text" className="danger" disabled={working} onClick={() => app.setDialog("remove")}>
          {t("discLong")}
        </Button>
      </div>
    </main>
  );
}
