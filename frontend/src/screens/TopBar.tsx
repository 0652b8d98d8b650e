import { useApp } from "../app/context";
import { Button } from "../components/Button";
import { Icon } from "../components/Icon";
import { LanguageMenu } from "../components/LanguageMenu";
import { formatBalance } from "../lib/balance";
import { toolName } from "../lib/catalogue";

// The header of the home, detail and settings screens.
export function TopBar() {
  const app = useApp();
  const { t, screen } = app;
  const balance = formatBalance(app.lang, app.balanceInfo);
  return (
    <header className="topbar">
      {screen === "home" ? (
        <div className="brand">
          <img src={app.logoPath} alt="" />
          <span>{app.brandName}</span>
        </div>
      ) : (
        <div className="page-title">
          <Button kind="text" className="icon-button" aria-label={t("back")} onClick={() => app.navigate("home")}>
            <Icon name="back" size={18} />
          </Button>
          <h1>{screen === "settings" ? t("settings") : toolName(app.selectedTool)}</h1>
        </div>
      )}
      <div className="balance-control">
        <span className="balance-value" title={balance}>
          <Icon name="wallet" />
          <span className="sr-only">{t("balance")} </span>
          <b className="mono">{balance}</b>
        </span>
        <Button kind="cta" onClick={() => app.openPage("workspace")}>
          <Icon name="plus" />
          {t("topup")}
        </Button>
      </div>
      <LanguageMenu lang={app.lang} label={t("lang")} onSelect={app.setLang} />
      <Button
        kind="text"
        className="icon-button settings-button"
        aria-label={t("settings")}
        aria-current={screen === "settings" ? "page" : undefined}
        onClick={() => app.navigate("settings")}
      >
        <Icon name="settings" size={18} />
      </Button>
    </header>
  );
}
