import { createContext, useContext, useRef, useState, type ReactNode } from "react";
import type { TextKey } from "../i18n/dictionaries/en";
import type { Translator } from "../i18n/translate";
import { localeOf } from "../i18n/languages";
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

// Done holds the code the service gave the upload, which the user quotes to support; a
// refusal for too many uploads holds when the next one can go (milliseconds since the epoch).
export type UploadState =
  | null
  | "confirm"
  | "uploading"
  | { done: string }
  | { failed: UploadFail; retryAt?: number };

function uploadFail(reason: unknown): UploadFail {
  return reason === "net" || reason === "tooMany" || reason === "tooLarge" ? reason : "server";
}

// The back end lets one upload attempt through every two minutes.
export const UPLOAD_GAP_MS = 120_000;

// When this page's last upload attempt went out (the crash screen's too: one back end).
let lastAttemptAt: number | null = null;

// Starts an attempt at `now`; answers, for a refusal as too many, when the next one can go.
// An attempt within two minutes of the last one was held by the back end's gate, which the
// last one set; any other was let through and then refused by the service, so this one
// set the gate.
export function beginAttempt(now: number): () => number {
  const previous = lastAttemptAt;
  lastAttemptAt = now;
  return () => {
    const held = previous !== null && now - previous >= 0 && now - previous < UPLOAD_GAP_MS;
    if (held) lastAttemptAt = previous;
    return (held ? previous : now) + UPLOAD_GAP_MS;
  };
}

// Forgets the last attempt (tests start each page afresh).
export function forgetUploadAttempts() {
  lastAttemptAt = null;
}

// The clock time from which an upload can be tried again, rounded up to the minute so the
// time said is never too early.
export function retryTime(lang: string, at: number): string {
  const minute = 60_000;
  return new Intl.DateTimeFormat(localeOf(lang), { hour: "numeric", minute: "2-digit" }).format(
    new Date(Math.ceil(at / minute) * minute),
  );
}

export interface DiagnosticsUpload {
  // Placed wherever the upload is offered; every copy shares the one state.
  button: ReactNode;
  // The consent dialog, placed once.
  dialog: ReactNode;
}

export function useDiagnosticsUpload(
  t: Translator,
  lang: string,
  upload: () => Promise<unknown> = commands.uploadLogs,
): DiagnosticsUpload {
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
    const refusedUntil = beginAttempt(Date.now());
    upload().then(
      (code: unknown) => set({ done: typeof code === "string" ? code : "" }),
      (reason: unknown) => {
        const failed = uploadFail(reason);
        set(failed === "tooMany" ? { failed, retryAt: refusedUntil() } : { failed });
      },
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
          <p role="alert">
            {state.retryAt === undefined
              ? t(UPLOAD_FAIL_MESSAGES[state.failed])
              : t("diagTooManyAt", { n: retryTime(lang, state.retryAt) })}
          </p>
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
