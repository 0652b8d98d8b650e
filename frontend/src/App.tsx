import { useEffect, useState } from "react";
import { BootReply, CommandError, invoke } from "./ipc";

export function App() {
  const [boot, setBoot] = useState<BootReply | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    invoke<BootReply>("boot")
      .then(setBoot)
      .catch((e: CommandError) => setError(e.message));
  }, []);

  return (
    <main className="app">
      <img className="logo" src="/logo.png" alt="" />
      <h1>{boot?.brandName ?? "…"}</h1>
      {error && <p role="alert">{error}</p>}
      {boot && (
        <dl data-testid="boot">
          <dt>Version</dt>
          <dd>{boot.version}</dd>
          <dt>Key</dt>
          <dd data-testid="boot-key">{boot.keychainError ? "keychain error" : boot.key ?? "none"}</dd>
        </dl>
      )}
    </main>
  );
}
