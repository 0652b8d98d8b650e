import { useApp } from "../app/context";
import { toolName } from "../lib/catalogue";
import { keyFailuresShown } from "../screens/KeyFailuresBanner";
import { errorMessage, FLAG_MESSAGES, flagFromFileError, flagTitle } from "../lib/problems";
import type { ToolFlag, ToolState } from "../lib/types";
import { Banner } from "./Banner";
import { Button } from "./Button";
import { useDiagnosticsButton } from "./DiagnosticsUpload";
import { UpdateBanner } from "./UpdateBanner";

const FILE_FLAGS: readonly ToolFlag[] = ["parse", "perm", "race", "io"];
const ERROR_FLAGS: readonly ToolFlag[] = ["parse", "perm", "race", "io", "record", "old_key"];

// What the detail screen says about a tool's state or the last operation on it.
export function ToolStatusBanner({ tool }: { tool: ToolState }) {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, lastError, connectNotice, failedChange } = app;
  const name = toolName(tool.id);

  if (lastError && lastError.type !== "file") {
    // A model the back end refuses is one the service no longer offers for the tool: no
    // file or disk advice, a model to choose instead.
    const title =
      lastError.type === "refused" && failedChange?.kind === "connect"
        ? t("eGone", { m: failedChange.model })
        : errorMessage(t, lastError);
    return <Banner error title={title}>{diagnostics}</Banner>;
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
            onClick={() => app.updateModels(tool)}
          >
            {t("updModels")}
          </Button>
        </Banner>
      );
    }
    return null;
  }
  if (flag === "blocked") return <UpdateBanner blockedForm blockedConnected={tool.connected} />;
  // The key change's own banner above names this tool already, with its cause and Retry.
  if (flag === "old_key" && keyFailuresShown(app) && app.failures.some((f) => f.tool === tool.id)) return null;

  const path = fromError ? fromError.detail : tool.detail;
  const line = fromError ? fromError.line : tool.line;
  const messages = FLAG_MESSAGES[flag];
  let body: string | null = null;
  if (flag === "parse" && line === 0) body = t("eShapeB", { f: path });
  else if (messages.body) body = t(messages.body, { t: name, f: path, n: line, h: tool.detail });
  if (flag === "perm" && path !== "" && body !== null) body = `${body} ${path}`;

  const retry = () => {
    // The failed change runs again (the user fixed the file); a first connection goes
    // through its dialog again, and a problem of the tool's own state is read again.
    if (fromError && failedChange && (failedChange.kind === "restore" || tool.connected)) {
      void app.retryLastChange();
      return;
    }
    app.clearLastError();
    void app.refreshTools();
    if (!tool.connected && fromError) app.openConnectDialog(tool.id);
  };
  return (
    <Banner error={ERROR_FLAGS.includes(flag)} title={flagTitle(t, flag, app.updateOffered)} body={body}>
      {FILE_FLAGS.includes(flag) ? (
        <Button disabled={app.working} onClick={retry}>
          {t("retry")}
        </Button>
      ) : null}
      {flag === "old_key" ? (
        <Button kind="tonal" disabled={app.working} onClick={() => void app.retryKeyChange()}>
          {t("retry")}
        </Button>
      ) : null}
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
