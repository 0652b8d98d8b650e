import { useApp } from "../app/context";
import { toolName } from "../lib/catalogue";
import { errorMessage, FLAG_MESSAGES, flagFromFileError } from "../lib/problems";
import type { ToolFlag, ToolState } from "../lib/types";
import { Banner } from "./Banner";
import { Button } from "./Button";
import { useDiagnosticsButton } from "./DiagnosticsUpload";
import { UpdateBanner } from "./UpdateBanner";

const FILE_FLAGS: readonly ToolFlag[] = ["parse", "perm", "race", "io"];
const ERROR_FLAGS: readonly ToolFlag[] = ["parse", "perm", "race", "io", "record"];

// What the detail screen says about a tool's state or the last operation on it.
export function ToolStatusBanner({ tool }: { tool: ToolState }) {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, lastError, connectNotice } = app;
  const name = toolName(tool.id);

  if (lastError && lastError.type !== "file") {
    return <Banner error title={errorMessage(t, lastError)}>{diagnostics}</Banner>;
  }
  const fromError = flagFromFileError(lastError);
  const flag = fromError ? fromError.flag : tool.flag;
  if (!flag) {
    if (connectNotice) return <Banner title={t(connectNotice, { t: name })} />;
    if (tool.connected && tool.outdated) {
      return (
        <Banner title={t("newModels")} body={t("newModelsB", { t: name })}>
          <Button
            kind="tonal"
            disabled={app.working || app.modelsError !== null}
            onClick={() => void app.connectTool(tool.id, tool.model ?? "", "updated")}
          >
            {t("updModels")}
          </Button>
        </Banner>
      );
    }
    return null;
  }
  if (flag === "blocked") return <UpdateBanner blockedForm />;

  const path = fromError ? fromError.detail : tool.detail;
  const line = fromError ? fromError.line : tool.line;
  const messages = FLAG_MESSAGES[flag];
  let body: string | null = null;
  if (flag === "parse" && line === 0) body = t("eShapeB", { f: path });
  else if (messages.body) body = t(messages.body, { t: name, f: path, n: line, h: tool.detail });
  if (flag === "perm" && path !== "" && body !== null) body = `${body} ${path}`;

  const retry = () => {
    app.clearLastError();
    void app.refreshTools();
    if (!tool.connected && fromError) app.openConnectDialog(tool.id);
  };
  return (
    <Banner error={ERROR_FLAGS.includes(flag)} title={t(messages.title)} body={body}>
      {FILE_FLAGS.includes(flag) ? <Button onClick={retry}>{t("retry")}</Button> : null}
      {flag === "other" ? (
        <Button kind="filled" disabled={app.switchDisabled(tool)} onClick={() => app.openConnectDialog(tool.id)}>
          {t("useVC")}
        </Button>
      ) : null}
      {flag === "drift" ? (
        <Button kind="tonal" disabled={app.switchDisabled(tool)} onClick={() => app.openConnectDialog(tool.id)}>
          {t("reconnect")}
        </Button>
      ) : null}
      {ERROR_FLAGS.includes(flag) ? diagnostics : null}
    </Banner>
  );
}
