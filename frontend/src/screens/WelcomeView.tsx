import { useApp } from "../app/context";
import { Button } from "../components/Button";
import { useDiagnosticsButton } from "../components/DiagnosticsUpload";
import { KeyForm } from "../components/KeyForm";
import { LanguageMenu } from "../components/LanguageMenu";

const STEPS = ["s1", "s2", "s3"] as const;

// Key entry: the first screen without a stored key.
export function WelcomeView() {
  const app = useApp();
  const diagnostics = useDiagnosticsButton();
  const { t, keyChecking, keyError } = app;
  const keychainError = app.bootInfo?.keychainError === true;
  const blank = app.keyInput.trim() === "";
  const submit = () => {
    if (!blank) void app.submitKey();
  };
  return (
    <div className="welcome">
      <header className="welcome-bar">
        <LanguageMenu fullName lang={app.lang} label={t("lang")} onSelect={app.setLang} />
      </header>
      <main className="welcome-body">
        <div className="welcome-column">
          <div className="welcome-intro">
            <img className="logo" src={app.logoPath} alt="" />
            <h1>{t("welcome")}</h1>
            <p>{keychainError ? t("keyAgain") : t("tag")}</p>
          </div>
          <KeyForm
            t={t}
            value={app.keyInput}
            error={keyError}
            busy={keyChecking}
            onChange={app.setKeyInput}
            onSubmit={submit}
            diagnostics={diagnostics}
          />
          <div className="welcome-actions">
            <Button kind="filled" className="btn-large" disabled={keyChecking || blank} onClick={submit}>
              {keyChecking ? t("verifying") : t("cont")}
            </Button>
            {keyChecking ? <Button onClick={app.cancelKey}>{t("cancel")}</Button> : null}
          </div>
          {keyChecking ? null : (
            <p className="welcome-link">
              {t("noKey")}{" "}
              <button type="button" className="text-link" onClick={() => app.openPage("keys")}>
                {t("getKey")} <span aria-hidden="true">↗</span>
              </button>
            </p>
          )}
          {!keyChecking && keychainError && !keyError ? <div className="center-actions">{diagnostics}</div> : null}
        </div>
        <ol className="welcome-steps">
          {STEPS.map((key, i) => (
            <li key={key}>
              <span className="mono" aria-hidden="true">
                {i + 1}
              </span>
              {t(key)}
            </li>
          ))}
        </ol>
      </main>
    </div>
  );
}
