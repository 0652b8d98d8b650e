import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TextKey } from "../i18n/dictionaries/en";
import { translate, type TextParams } from "../i18n/translate";
import { beginAttempt, forgetUploadAttempts, retryTime, useDiagnosticsUpload } from "./DiagnosticsUpload";

afterEach(cleanup);

const t = (key: TextKey, params?: TextParams) => translate("en", key, params);

function deferred() {
  let resolve!: (v: unknown) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<unknown>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Two places offer the one upload, as on a screen with a banner and a settings row.
function Host({ upload }: { upload: () => Promise<unknown> }) {
  const d = useDiagnosticsUpload(t, "en", upload);
  return (
    <>
      <div data-testid="a">{d.button}</div>
      <div data-testid="b">{d.button}</div>
      {d.dialog}
    </>
  );
}

async function openAndConfirm(upload: () => Promise<unknown>) {
  const user = userEvent.setup({ delay: null });
  render(<Host upload={upload} />);
  await user.click(screen.getAllByRole("button", { name: "Upload diagnostic logs" })[0]);
  expect(screen.getByRole("dialog", { name: "Upload diagnostic logs" }).textContent).toContain(t("diagConsent"));
  await user.click(screen.getByRole("button", { name: "Upload" }));
  return user;
}

describe("DiagnosticsUpload", () => {
  it("asks for consent and closes on Cancel and on Escape without uploading", async () => {
    const user = userEvent.setup({ delay: null });
    let calls = 0;
    render(<Host upload={() => (calls++, Promise.resolve("x"))} />);
    for (const close of [() => user.click(screen.getByRole("button", { name: "Cancel" })), () => user.keyboard("{Escape}")]) {
      await user.click(screen.getAllByRole("button", { name: "Upload diagnostic logs" })[1]);
      expect(screen.getByRole("dialog")).toBeTruthy();
      await close();
      expect(screen.queryByRole("dialog")).toBeNull();
    }
    expect(calls).toBe(0);
  });

  it("while uploading, every button says so and nothing closes the dialog", async () => {
    const d = deferred();
    const user = await openAndConfirm(() => d.promise);
    expect(screen.getAllByRole("button", { name: "Uploading…" }).map((b) => (b as HTMLButtonElement).disabled)).toEqual([
      true,
      true,
      true,
    ]);
    expect((screen.getByRole("button", { name: "Cancel" }) as HTMLButtonElement).disabled).toBe(true);
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeTruthy();
    await act(async () => d.resolve("DX-7Q2K"));
    expect(screen.getByRole("dialog").textContent).toContain(t("diagUploaded"));
    // The code the user quotes to support, named as what it is.
    const code = screen.getByRole("dialog").querySelector("code");
    expect(code?.textContent).toBe("DX-7Q2K");
    expect(code?.parentElement?.textContent).toBe("Support code: DX-7Q2K");
    await user.click(screen.getByRole("button", { name: "Got it" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getAllByRole("button", { name: "Upload diagnostic logs" })).toHaveLength(2);
  });

  it.each([null, "", 42])("an answer %j without a code shows the thanks alone", async (answer) => {
    const d = deferred();
    await openAndConfirm(() => d.promise);
    await act(async () => d.resolve(answer));
    expect(screen.getByRole("dialog").textContent).toContain(t("diagUploaded"));
    expect(screen.getByRole("dialog").textContent).not.toContain("Support code");
    expect(screen.getByRole("dialog").querySelector("code")).toBeNull();
  });

  it.each([
    ["net", "diagNet"],
    ["tooLarge", "diagTooLarge"],
    ["server", "diagServer"],
    [{ type: "api", fail: "net" }, "diagServer"],
    ["something else", "diagServer"],
    [undefined, "diagServer"],
  ] as const)("a rejection %j shows %s and can be dismissed with Escape", async (reason, key) => {
    const d = deferred();
    const user = await openAndConfirm(() => d.promise);
    await act(async () => d.reject(reason));
    expect(screen.getByRole("alert").textContent).toBe(t(key));
    expect(document.activeElement).toBe(screen.getByRole("dialog"));
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("too many uploads", () => {
  beforeEach(() => {
    forgetUploadAttempts();
    vi.useFakeTimers({ toFake: ["Date"] });
  });
  afterEach(() => vi.useRealTimers());

  // Local clock times on one day; the answer is the minute the next attempt can go.
  const at = (h: number, m: number, s = 0) => new Date(2027, 0, 5, h, m, s).getTime();

  it.each<[string, number[], string]>([
    // The service refused the first attempt: the gate this attempt set opens in two minutes.
    ["refused by the service", [at(10, 0, 30)], "10:03 AM"],
    // The back end's gate held an attempt made 70 s after one it let through.
    ["held by the gate", [at(10, 0, 0), at(10, 1, 10)], "10:02 AM"],
    // A held attempt does not move the gate; one after it has opened sets it anew.
    ["held twice", [at(10, 0, 0), at(10, 1, 10), at(10, 1, 50)], "10:02 AM"],
    ["after the gate opened", [at(10, 0, 0), at(10, 2, 0)], "10:04 AM"],
    ["on the minute", [at(10, 0, 0), at(10, 0, 1)], "10:02 AM"],
  ])("says when to try again: %s", (_n, attempts, time) => {
    let answer = 0;
    for (const when of attempts) answer = beginAttempt(when)();
    expect(retryTime("en", answer)).toBe(time);
  });

  it("reads the time in the language shown", () => {
    expect(retryTime("de", at(14, 2, 1))).toBe("14:03");
    expect(retryTime("ja", at(14, 2, 1))).toBe("14:03");
  });

  it("the dialog names the time instead of a vague later", async () => {
    vi.setSystemTime(at(9, 15, 20));
    const d = deferred();
    await openAndConfirm(() => d.promise);
    await act(async () => d.reject("tooMany"));
    expect(screen.getByRole("alert").textContent).toBe("Too many uploads. You can try again at 9:18 AM.");
  });
});
