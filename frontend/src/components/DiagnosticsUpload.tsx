import { createContext, useContext, useRef, useState, type ReactNode } from "react";
import type { TextKey } from "../i18n/dictionaries/en";
import type { Translator } from "../i18n/translate";
import { commands } from "../lib/commands";
import { Button } from "./Button";
import { ModalDialog } from "./ModalDialog";

export type UploadFail = "net" | "tooMany" | "tooLarge" | "server";

export const UPLOAD_FAIL_MESSAGES: Record<UploadFail, TextKey> = {
  tooLarge: "diagTooLarge",
  tooMany: "diagTooMany",
  net: "diagNet",
  server: "diagServer",
};

// Done holds the code the service gave the upload, which the user quotes to support.
export type UploadState = null | "confirm" | "uploading" | { done: string } | { failed: UploadFail };

function uploadFail(reason: unknown): UploadFail {
  return reason === "net" || reason === "tooMany" || reason === "tooLarge" ? reason : "server";
}

export interface DiagnosticsUpload {
  // Placed wherever the upload is offered; every copy shares the one state.
  button: ReactNode;
  // The consent dialog, placed once.
  dialog: ReactNode;
}

export function useDiagnosticsUpload(t: Translator, upload: () => Promise<unknown> = commands.uploadLogs): DiagnosticsUpload {
  const [state, setState] = useState<UploadState>(null);
  // The latest state for handlers that may run twice before a render.
  const current = useRef<UploadState>(null);
  const set = (next: UploadState) => {
    current.current = next;
    setState(next);
  };

  const uploading = state === "uploading";
  const confirm = () => {
    if (current.current !== "confirm") return;
    set("uploading");
    upload().then(
      (code: unknown) => set({ done: typeof code === "string" ? code : "" }),
      (reason: unknown) => set({ failed: uploadFail(reason) }),
    );
  };
  const close = () => {
    if (current.current !== "uploading") set(null);
  };

  const button = (
    <Button disabled={uploading} onClick={() => set("confirm")}>
      {uploading ? t("diagUploading") : t("diagUploadLogs")}
    </Button>
  );

  let dialog: ReactNode = null;
  if (state === "confirm" || state === "uploading") {
    dialog = (
      <ModalDialog
        key="consent"
        title={t("diagUploadLogs")}
        onClose={close}
        actions={
          <>
            <Button disabled={uploading} onClick={close}>
              {t("cancel")}
            </Button>
            <Button kind="filled" disabled={uploading} onClick={confirm}>
              {uploading ? t("diagUploading") : t("diagUpload")}
            </Button>
          </>
        }
      >
        <p>{t("diagConsent")}</p>
      </ModalDialog>
    );
  } else if (state !== null) {
    // A fresh dialog for the outcome, so the focus lands on its one button.
    dialog = (
      <ModalDialog
        key="outcome"
        title={t("diagUploadLogs")}
        onClose={close}
        actions={
          <Button kind="filled" onClick={close}>
            {t("gotit")}
          </Button>
        }
      >
        {"done" in state ? (
          <>
            <p>{t("diagUploaded")}</p>
            {state.done ? <SupportCode t={t} code={state.done} /> : null}
          </>
        ) : (
          <p role="alert">{t(UPLOAD_FAIL_MESSAGES[state.failed])}</p>
        )}
      </ModalDialog>
    );
  }
  return { button, dialog };
}

// The code the service gave the upload, named as what it is; the code sits in its own
// element within the sentence, so it is selected whole.
function SupportCode({ t, code }: { t: Translator; code: string }) {
  const mark = "\u0000";
  const [before, ...rest] = t("diagCode", { c: mark }).split(mark);
  return (
    <p>
      {before}
      <code className="upload-code">{code}</code>
      {rest.join("")}
    </p>
  );
}

// The application root's one upload button, for the views that offer it.
export const DiagnosticsButtonContext = createContext<ReactNode>(null);

export function useDiagnosticsButton(): ReactNode {
  return useContext(DiagnosticsButtonContext);
}
