import { useApp } from "../app/context";
import type { TextKey } from "../i18n/dictionaries/en";
import { API_FAIL_MESSAGES, KEY_FAILS } from "../lib/problems";
import type { ApiFail, ToolState } from "../lib/types";
import { Button } from "./Button";
import { useDiagnosticsButton } from "./DiagnosticsUpload";
import { Icon } from "./Icon";

function failTexts(code: string): { title: TextKey; note: TextKey } {
  if (code === "bad") return { title: "eAuth", note: "eAuthB" };
  if (KEY_FAILS.includes(code)) return { title: "eAuth", note: API_FAIL_MESSAGES[code as ApiFail] };
  if (code === "balance") return { title: "eBal", note: "eBalB" };
  if (code === "model") return { title: "eModel", note: "eModelB" };
  if (code === "net") return { title: "eNet", note: "eNetB" };
  return { title: "eBusy", note: "eBusyB" };
}

// The outcome of the last connection test on the detail screen.
export function TestResultRow({ tool }: { tool: ToolState }) {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, testState } = app;
  if (testState === null || testState === "run") return null;
  if (testState === "ok") {
    return (
      <div className="row result" role="status">
        <Icon name="checkCircle" />
        <div className="row-copy">
          <div className="nm">{t("ok")}</div>
          <div className="sub">{t("okNote")}</div>
        </div>
      </div>
    );
  }
  const { title, note } = failTexts(testState);
  const retry = (
    <Button onClick={() => void app.testConnection(tool.id, tool.model ?? "")}>{t("retry")}</Button>
  );
  return (
    <div className="row result result-error" role="alert">
      <Icon name="alert" />
      <div className="row-copy">
        <div className="nm">{t(title)}</div>
        <div className="sub">{t(note)}</div>
        <div className="acts">
          {KEY_FAILS.includes(testState) ? <Button onClick={() => app.openKeyDialog()}>{t("chgKey")}</Button> : null}
          {testState === "balance" ? (
            <Button kind="cta" onClick={() => app.openPage("workspace")}>
              <Icon name="plus" />
              {t("topup")}
            </Button>
          ) : null}
          {testState === "net" || testState === "busy" ? retry : null}
          {diagnostics}
        </div>
      </div>
    </div>
  );
}
