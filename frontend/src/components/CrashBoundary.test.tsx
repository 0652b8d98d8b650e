import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../i18n/translate";
import { FakeBridge, err, removeBridge } from "../test/fakeBridge";
import { CrashBoundary } from "./CrashBoundary";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = new FakeBridge().install();
  // React logs the caught error; the test reads what the page reports instead.
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  removeBridge();
  localStorage.clear();
  vi.restoreAllMocks();
});

function Fragile() {
  const [broken, setBroken] = useState(false);
  if (broken) throw new Error("view fell over: secret input");
  return <button onClick={() => setBroken(true)}>Break</button>;
}

const flush = () => act(async () => {});

describe("CrashBoundary", () => {
  it("replaces the page with the crash screen, reports once, and offers restart and upload", async () => {
    const user = userEvent.setup({ delay: null });
    render(
      <CrashBoundary>
        <Fragile />
        <Fragile />
      </CrashBoundary>,
    );
    await user.click(screen.getAllByText("Break")[0]);
    await flush();
    expect(screen.queryByText("Break")).toBeNull();
    // the page itself failed, not the service; the screen is the page's main landmark
    // under its one level-one heading
    const heading = screen.getByRole("heading", { level: 1 });
    expect(heading.textContent).toBe("The app ran into a problem");
    expect(screen.getByRole("main").contains(screen.getByRole("alert"))).toBe(true);
    expect(screen.getByRole("alert").contains(heading)).toBe(true);
    expect(screen.getAllByRole("heading")).toHaveLength(1);
    expect(bridge.calls.filter((c) => c.cmd === "report").map((c) => c.args)).toEqual([
      { event: "error", kind: "ui", code: "render" },
    ]);
    const logged = bridge.calls.filter((c) => c.cmd === "log_ui_error");
    expect(logged).toHaveLength(1);
    expect(logged[0].args.message).toBe("view fell over: secret input");
    expect(String(logged[0].args.stack)).not.toContain("secret input");

    bridge.on("restart", err("refused"));
    await user.click(screen.getByRole("button", { name: "Restart app" }));
    await flush();
    expect(bridge.count("restart")).toBe(1);
    expect(screen.getByRole("alert")).toBeTruthy();

    bridge.on("upload_logs", err("tooMany"));
    await user.click(screen.getByRole("button", { name: "Upload diagnostic logs" }));
    await user.click(screen.getByRole("button", { name: "Upload" }));
    await flush();
    expect(screen.getByRole("dialog").textContent).toMatch(/Too many uploads\. You can try again at \d{1,2}:\d{2}/);
    expect(bridge.count("report")).toBe(1);
  });

  it("speaks the language chosen at start and keeps the default brand words", async () => {
    localStorage.setItem("lang", "de");
    const user = userEvent.setup({ delay: null });
    render(
      <CrashBoundary>
        <Fragile />
      </CrashBoundary>,
    );
    await user.click(screen.getByText("Break"));
    await flush();
    expect(screen.getByRole("button", { name: translate("de", "restartApp") })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(translate("de", "crashT"));
  });
});
