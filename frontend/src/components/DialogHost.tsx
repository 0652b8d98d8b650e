import { Fragment, type ReactNode } from "react";
import { useApp, type AppView } from "../app/context";
import { DIALOGS_WHILE_REQUIRED, type DialogName } from "../app/state";
import type { TextKey } from "../i18n/dictionaries/en";
import { toolName } from "../lib/catalogue";
import { FLAG_MESSAGES, flagFromFileError } from "../lib/problems";
import { Button } from "./Button";
import { useDiagnosticsButton } from "./DiagnosticsUpload";
import { KeyForm } from "./KeyForm";
import { ModalDialog } from "./ModalDialog";
import { ModelSelect } from "./ModelSelect";

const CONNECT_NOTES: Partial<Record<string, TextKey>> = { cx: "codexNote", cd: "cdNote", gm: "gmNote" };

// The address a guide tells the user to enter: the service's origin, with "/v1" for
// DeepSeek Harness.
export function guideAddress(tool: string, origin: string | undefined): string {
  if (!origin) return "";
  return tool === "ds" ? `${origin}/v1` : origin;
}

type DialogBody = (app: AppView, diagnostics: ReactNode) => ReactNode;

// Opened to update the models of a tool whose model the service no longer offers: why a
// model must be chosen.
function withdrawnNote(app: AppView): string | undefined {
  const current = app.selectedToolState?.model;
  if (app.connectMode !== "updated" || !current || app.usableModels.includes(current)) return undefined;
  return app.t("eGone", { m: current });
}

const close = (app: AppView) => () => app.setDialog(null);

const cancelButton = (app: AppView, onClick: () => void = close(app)) => (
  <Button onClick={onClick}>{app.t("cancel")}</Button>
);

const importCallout = (app: AppView) =>
  app.importedCherry ? <div className="callout">{app.t("importNote")}</div> : null;

const DIALOGS: Record<DialogName, DialogBody> = {
  connect: (app) => {
    const { t, selectedTool } = app;
    const note = CONNECT_NOTES[selectedTool];
    return (
      <ModalDialog
        title={t("connect", { t: toolName(selectedTool) })}
        onClose={close(app)}
        actions={
          <>
            {cancelButton(app)}
            <Button
              kind="filled"
              disabled={app.connectModel === "" || app.working}
              onClick={() => void app.connectTool(selectedTool, app.connectModel, app.connectMode)}
            >
              {t("doConnect")}
            </Button>
          </>
        }
      >
        <ModelSelect
          t={t}
          models={app.usableModels}
          value={app.connectModel}
          note={withdrawnNote(app)}
          onChange={app.setConnectModel}
        />
        {note ? <div className="callout">{t(note)}</div> : null}
        <p>{t("keyNote")}</p>
        <h3>{t("files")}</h3>
        {(app.selectedToolState?.files ?? []).map((f) => (
          <code key={f}>{f}</code>
        ))}
      </ModalDialog>
    );
  },
  restore: (app) => (
    <ModalDialog
      title={app.t("restoreT", { t: toolName(app.selectedTool) })}
      onClose={close(app)}
      actions={
        <>
          {cancelButton(app)}
          <Button kind="filled" onClick={() => void app.runRestore(app.selectedTool)}>
            {app.t("restore")}
          </Button>
        </>
      }
    >
      <p>{app.t("restoreB")}</p>
    </ModalDialog>
  ),
  kept: (app) => (
    <ModalDialog
      title={app.t("keptT", { n: app.keptChanges.length })}
      onClose={close(app)}
      actions={
        <Button kind="filled" onClick={close(app)}>
          {app.t("gotit")}
        </Button>
      }
    >
      {app.keptChanges.map((change, i) => (
        <code key={i}>{change}</code>
      ))}
    </ModalDialog>
  ),
  key: (app, diagnostics) => {
    const { t } = app;
    const blank = app.keyInput.trim() === "";
    const submit = () => {
      if (!blank) void app.submitKey();
    };
    return (
      <ModalDialog
        title={t("chgKey")}
        onClose={app.cancelKey}
        actions={
          <>
            {cancelButton(app, app.cancelKey)}
            <Button kind="filled" disabled={app.keyChecking || blank} onClick={submit}>
              {app.keyChecking ? t("verifying") : t("chgKey")}
            </Button>
          </>
        }
      >
        <KeyForm
          t={t}
          value={app.keyInput}
          error={app.keyError}
          busy={app.keyChecking}
          onChange={app.setKeyInput}
          onSubmit={submit}
          diagnostics={diagnostics}
        />
        <p>{t("chgB")}</p>
        {importCallout(app)}
      </ModalDialog>
    );
  },
  remove: (app) => (
    <ModalDialog
      title={app.t("discT")}
      onClose={close(app)}
      actions={
        <>
          {cancelButton(app)}
          <Button kind="filled" disabled={app.working} onClick={() => void app.restoreAllOrRemoveKey(true)}>
            {app.t("disc")}
          </Button>
        </>
      }
    >
      <p>{app.t("discB")}</p>
      {importCallout(app)}
    </ModalDialog>
  ),
  all: (app) => (
    <ModalDialog
      title={app.t("allT")}
      onClose={close(app)}
      actions={
        <>
          {cancelButton(app)}
          <Button kind="filled" disabled={app.working} onClick={() => void app.restoreAllOrRemoveKey(false)}>
            {app.t("all")}
          </Button>
        </>
      }
    >
      <p>{app.t("restoreB")}</p>
      {importCallout(app)}
    </ModalDialog>
  ),
  import: (app) => {
    const name = toolName(app.selectedTool);
    return (
      <ModalDialog
        title={app.t("importT", { t: name })}
        onClose={close(app)}
        actions={
          <>
            {cancelButton(app)}
            <Button kind="filled" onClick={() => void app.runImport(app.selectedTool)}>
              {app.t("importBtn")}
            </Button>
          </>
        }
      >
        <p>{app.t("importB", { t: name })}</p>
      </ModalDialog>
    );
  },
  guide: (app) => {
    const { t, selectedTool } = app;
    const address = guideAddress(selectedTool, app.bootInfo?.origin);
    const copy = () => {
      try {
        navigator.clipboard.writeText(address).then(
          () => app.setToast(t("copied")),
          () => {},
        );
      } catch {
        // no clipboard: nothing to say
      }
    };
    return (
      <ModalDialog
        title={t("guideT", { t: toolName(selectedTool) })}
        onClose={close(app)}
        actions={
          <>
            <Button onClick={() => app.openPage(`docs-${selectedTool}`)}>{t("docs")}</Button>
            <Button kind="filled" onClick={close(app)}>
              {t("gotit")}
            </Button>
          </>
        }
      >
        <p>{t(selectedTool === "ds" ? "dsGuide" : "agGuide")}</p>
        <div className="row">
          <div className="row-copy">
            <div className="nm">{t("address")}</div>
            <code>{address}</code>
          </div>
          <Button onClick={copy}>{t("copy")}</Button>
        </div>
      </ModalDialog>
    );
  },
  removeFail: (app, diagnostics) => {
    const dismiss = () => {
      app.clearFailures();
      app.setDialog(null);
    };
    const names = app.failures.map((f) => toolName(f.tool)).join(", ");
    // A key removal that could not restore a tool keeps the key: said, with what to do.
    // The sentence that names missing write permission is used only when that is the cause.
    const allPerm = app.failures.every((f) => flagFromFileError(f.problem)?.flag === "perm");
    return (
      <ModalDialog
        title={app.t(app.keyKept ? "discFail" : "partFail", { t: names })}
        onClose={dismiss}
        actions={
          <>
            {diagnostics}
            <Button kind="filled" onClick={dismiss}>
              {app.t("gotit")}
            </Button>
          </>
        }
      >
        {app.failures.map((f, i) => {
          const flag = flagFromFileError(f.problem);
          return (
            <div key={i}>
              <p>
                {toolName(f.tool)}: {app.t(flag ? FLAG_MESSAGES[flag.flag].title : "eIo")}
              </p>
              {flag && flag.detail !== "" ? <code>{flag.detail}</code> : null}
            </div>
          );
        })}
        {app.keyKept ? <p>{app.t(allPerm ? "discFailB" : "discKeptB")}</p> : null}
      </ModalDialog>
    );
  },
};

// The one open dialog, a fresh one for each name. While an update is required only the
// restore dialogs show.
export function DialogHost() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const name = app.dialog;
  if (name === null) return null;
  if (app.updateRequired && !DIALOGS_WHILE_REQUIRED.includes(name)) return null;
  return <Fragment key={name}>{DIALOGS[name](app, diagnostics)}</Fragment>;
}
