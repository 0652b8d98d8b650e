import { useEffect, useRef, useState, type ReactNode } from "react";
import type { Translator } from "../i18n/translate";
import { errorMessage } from "../lib/problems";
import type { Problem } from "../lib/types";
import { Icon } from "./Icon";

// The service's key prefix: every cleaned key begins with it.
export const KEY_PREFIX = "vc-";

export interface KeyFormProps {
  t: Translator;
  value: string;
  error: Problem | null;
  busy: boolean;
  onChange: (value: string) => void;
  onSubmit: () => void;
  diagnostics?: ReactNode;
}

export function KeyForm({ t, value, error, busy, onChange, onSubmit, diagnostics }: KeyFormProps) {
  const [shown, setShown] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  // After the layout effects, so a dialog around the form is already shown modally.
  useEffect(() => input.current?.focus(), []);
  // When a check ends (answered, failed or cancelled) the field is enabled again; the focus
  // it lost while disabled, or with the Cancel button that went away, comes back to it.
  const wasBusy = useRef(busy);
  useEffect(() => {
    const lost = document.activeElement === null || document.activeElement === document.body;
    if (wasBusy.current && !busy && lost) input.current?.focus();
    wasBusy.current = busy;
  }, [busy]);
  return (
    <form
      className="keybox"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <label htmlFor="key">{t("keyL")}</label>
      <div className="field">
        <input
          ref={input}
          id="key"
          type={shown ? "text" : "password"}
          autoComplete="off"
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          placeholder={`${KEY_PREFIX}…`}
          disabled={busy}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
        <button
          type="button"
          className="btn btn-text icon-button"
          aria-label={shown ? t("hide") : t("show")}
          onClick={() => setShown(!shown)}
        >
          <Icon name={shown ? "eyeOff" : "eye"} />
        </button>
      </div>
      {error ? (
        <>
          <p className="kerr" role="alert">
            {errorMessage(t, error)}
          </p>
          {diagnostics ? <div className="acts">{diagnostics}</div> : null}
        </>
      ) : null}
    </form>
  );
}
