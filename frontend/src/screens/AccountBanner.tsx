import { useApp } from "../app/context";
import { Banner } from "../components/Banner";
import { Button } from "../components/Button";
import { useDiagnosticsButton } from "../components/DiagnosticsUpload";
import { Icon } from "../components/Icon";
import { toolName } from "../lib/catalogue";
import { API_FAIL_MESSAGES, FLAG_MESSAGES, flagFromFileError } from "../lib/problems";
import type { ApiFail } from "../lib/types";

// The one account-wide message of the home screen: the first case that applies.
export function AccountBanner() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, failures, modelsError } = app;

  if (failures.length > 0) {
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
  if (app.balanceInfo && app.balanceInfo.amount <= 0) {
    return (
      <Banner title={t("zero")}>
        <Button kind="cta" onClick={() => app.openPage("workspace")}>
          <Icon name="plus" />
          {t("topup")}
        </Button>
      </Banner>
    );
  }
  return null;
}
