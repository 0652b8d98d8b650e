import { useApp } from "../app/context";
import { Banner } from "../components/Banner";
import { Button } from "../components/Button";
import { useDiagnosticsButton } from "../components/DiagnosticsUpload";
import { Icon } from "../components/Icon";
import { formatBalance } from "../lib/balance";
import { API_FAIL_MESSAGES } from "../lib/problems";
import type { ApiFail } from "../lib/types";
import { KeyFailuresBanner, keyFailuresShown } from "./KeyFailuresBanner";

// The one account-wide message of the home screen: the first case that applies. With
// `switchReasons`, only the cases that keep a tool's switch from connecting it (an unusable
// key, failing models, no models), which a tool's detail screen shows beside its switch.
export function AccountBanner({ switchReasons = false }: { switchReasons?: boolean }) {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, modelsError } = app;

  if (!switchReasons && keyFailuresShown(app)) return <KeyFailuresBanner />;
  if (app.keyUnusable && modelsError) {
    const body = modelsError === "bad" ? t("eAuthB") : t(API_FAIL_MESSAGES[modelsError as ApiFail]);
    return (
      <Banner error title={t("eAuth")} body={body}>
        <Button onClick={() => app.openPage("workspace")}>{t("workspace")}</Button>
        <Button kind="filled" onClick={app.openKeyDialog}>
          {t("chgKey")}
        </Button>
        {diagnostics}
      </Banner>
    );
  }
  if (modelsError) {
    const net = modelsError === "net";
    return (
      <Banner
        error
        title={net ? t("eNet") : t("eBusy")}
        body={net ? `${t("eNetB")} ${t("offlineB")}` : t("eBusyB")}
      >
        <Button onClick={() => void app.refreshAll()}>{t("retry")}</Button>
        {diagnostics}
      </Banner>
    );
  }
  if (app.noUsableModels) {
    return (
      <Banner title={t("noModels")} body={t("noModelsB")}>
        <Button onClick={() => app.openPage("workspace")}>{t("workspace")}</Button>
        <Button kind="tonal" onClick={app.openKeyDialog}>
          {t("chgKey")}
        </Button>
      </Banner>
    );
  }
  if (!switchReasons && app.balanceInfo && app.balanceInfo.amount <= 0) {
    // A debt is named with its amount: "0" would not be true.
    const title = app.balanceInfo.amount < 0 ? t("belowZero", { b: formatBalance(app.lang, app.balanceInfo) }) : t("zero");
    return (
      <Banner title={title}>
        <Button kind="cta" onClick={() => app.openPage("workspace")}>
          <Icon name="plus" />
          {t("topup")}
        </Button>
      </Banner>
    );
  }
  return null;
}
