import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { AppState } from "../app/state";
import { BOOT, MODELS, renderView, tool } from "../components/testView";
import type { ToolState } from "../lib/types";
import { ToolDetailView } from "./ToolDetailView";

afterEach(cleanup);

const BASE: Partial<AppState> = { bootInfo: BOOT, screen: "detail", modelsByTool: MODELS };
const FILES = ["~/.claude/settings.json"];

function show(subject: ToolState, state: Partial<AppState> = {}) {
  return renderView(<ToolDetailView tool={subject} />, { ...BASE, selectedTool: subject.id, toolList: [subject], ...state });
}
const buttons = () => screen.queryAllByRole("button").map((b) => b.textContent);

describe("ToolDetailView", () => {
  it("a tool that is neither installed nor connected offers only the install page, a rescan and the guide", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, container } = show(tool("cd", { installed: false, files: FILES }));
    expect(screen.getByRole("heading", { name: "Claude Desktop" })).toBeTruthy();
    expect(container.querySelector(".status-line")?.textContent).toBe("Not found");
    expect(container.querySelector(".dot")?.className).toBe("dot");
    expect(buttons()).toEqual(["Open install page", "Scan again", "Setup guide ↗"]);
    expect(screen.queryByRole("switch")).toBeNull();
    expect(container.querySelector(".banner, .files, select")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Open install page" }));
    await user.click(screen.getByRole("button", { name: "Scan again" }));
    await user.click(screen.getByRole("button", { name: "Setup guide" }));
    expect(ops.openPage.mock.calls).toEqual([["install-cd"], ["docs-cd"]]);
    expect(ops.refreshTools).toHaveBeenCalledTimes(1);
  });

  it("a connected tool shows its model, the test, the changed files and restore", async () => {
    const user = userEvent.setup({ delay: null });
    const subject = tool("cc", { connected: true, model: "claude-sonnet-5", files: FILES });
    const { ops, container } = show(subject);
    expect(container.querySelector(".detail-title .status-line")?.textContent).toBe("Connected");
    expect(screen.getByRole("switch", { name: "Use Vellumcrest" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByRole("heading", { name: "Changed files" })).toBeTruthy();
    expect(container.querySelector(".files code")?.textContent).toBe(FILES[0]);
    expect(screen.getByText("Takes effect after you restart Claude Code.")).toBeTruthy();
    await user.selectOptions(screen.getByRole("combobox", { name: "Model" }), "claude-opus-5");
    expect(ops.connectTool).toHaveBeenCalledWith("cc", "claude-opus-5", "changed");
    await user.click(screen.getByRole("button", { name: "Run test" }));
    expect(ops.testConnection).toHaveBeenCalledWith("cc", "claude-sonnet-5");
    await user.click(screen.getByRole("button", { name: "Restore original settings" }));
    expect(ops.setDialog).toHaveBeenCalledWith("restore");
  });

  it.each([
    ["run", "Testing…", true],
    ["ok", "Test again", false],
    ["net", "Run test", false],
  ])("the test button while the test is %s reads %s", (testState, label, disabled) => {
    show(tool("cc", { connected: true, model: "claude-a" }), { testState });
    expect((screen.getByRole("button", { name: label }) as HTMLButtonElement).disabled).toBe(disabled);
  });

  it("holds the model and the test while an operation runs or the models failed", () => {
    const { update } = show(tool("cc", { connected: true, model: "claude-a" }), { working: true });
    expect((screen.getByRole("combobox", { name: "Model" }) as HTMLSelectElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Run test" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Restore original settings" }) as HTMLButtonElement).disabled).toBe(true);
    update({ working: false, modelsError: "net" });
    expect((screen.getByRole("combobox", { name: "Model" }) as HTMLSelectElement).disabled).toBe(true);
  });

  it("a tool whose restore data cannot be read has no restore button and no controls", () => {
    const { container } = show(tool("cc", { connected: true, flag: "record", files: FILES }));
    expect(screen.queryByRole("button", { name: "Restore original settings" })).toBeNull();
    expect(container.querySelector("select")).toBeNull();
    expect(container.querySelector(".detail-title .status-line")?.className).toContain("status-error");
    expect(container.querySelector(".detail-title .dot")?.className).toBe("dot error");
  });

  // As the tools list has it: not connected, the catalogue's files, whether or not the tool
  // is still installed. Its files still point at the service.
  it.each([true, false])("a tool whose restore data cannot be read (installed: %s) shows its changed files and a way to support", (installed) => {
    const { container } = show(tool("oc", { installed, flag: "record", files: ["~/.config/opencode/opencode.json"] }));
    expect(screen.getByRole("heading", { name: "Changed files" })).toBeTruthy();
    expect(screen.queryByRole("heading", { name: "Files that will change" })).toBeNull();
    expect(container.querySelector(".detail-title .status-line")?.textContent).toBe("Restore data can’t be read");
    const banner = screen.getByRole("alert");
    expect(banner.querySelector("strong")?.textContent).toBe("Restore data can’t be read");
    expect(screen.getByRole("button", { name: "Upload diagnostic logs" })).toBeTruthy();
    expect((screen.getByRole("switch", { name: "Use Vellumcrest" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Open install page" })).toBeNull();
  });

  it("a tool blocked for this version and never connected lists no files that would change", () => {
    const { container } = show(tool("cc", { flag: "blocked", files: FILES }), {
      updateInfo: { available: false, version: "", required: false, checked: true },
    });
    expect(container.querySelector(".detail-title .status-line")?.textContent).toBe("Connecting is paused for this version");
    expect(screen.queryByRole("heading", { name: "Files that will change" })).toBeNull();
    expect(container.querySelector(".files")).toBeNull();
    expect(container.textContent).not.toContain("Restore still works");
    expect(container.textContent).not.toContain("Update before connecting");
  });

  it("a blocked tool is told to update first when there is an update to install", () => {
    const { container } = show(tool("cc", { flag: "blocked" }), {
      updateInfo: { available: true, version: "1.2.0", required: false, checked: true },
    });
    expect(container.querySelector(".detail-title .status-line")?.textContent).toBe("Update before connecting");
    expect(screen.getByRole("button", { name: "Update now" })).toBeTruthy();
  });

  // A switch that cannot connect the tool says why where it is, not only on home.
  it.each<[string, Partial<AppState>, string]>([
    ["a key that no longer works", { modelsError: "expired" }, "Key no longer works"],
    ["failing models", { modelsError: "net" }, "Can’t reach Vellumcrest"],
    ["a busy service", { modelsError: "busy" }, "Service is busy"],
    ["no models", { modelsByTool: Object.fromEntries(Object.keys(MODELS).map((k) => [k, { models: [], default: null }])) }, "No models are available for this key"],
  ])("a disabled switch says why: %s", (_n, state, title) => {
    const { container } = show(tool("oc", { files: ["~/.config/opencode/opencode.json"] }), state);
    expect((screen.getByRole("switch", { name: "Use Vellumcrest" }) as HTMLButtonElement).disabled).toBe(true);
    expect(Array.from(container.querySelectorAll(".banner strong")).map((b) => b.textContent)).toEqual([title]);
  });

  it("a connected tool's switch stays usable and shows no account reason; a balance of 0 is home's", () => {
    const { container } = show(tool("cc", { connected: true, model: "claude-sonnet-5" }), {
      modelsError: "busy",
      balanceInfo: { amount: 0, currency: "USD" },
    });
    expect(container.querySelector(".banner")).toBeNull();
    cleanup();
    const again = show(tool("oc"), { balanceInfo: { amount: 0, currency: "USD" } });
    expect(again.container.querySelector(".banner")).toBeNull();
  });

  it("an installed tool that is not connected lists the files that will change and no controls", () => {
    const { container } = show(tool("oc", { files: ["~/.config/opencode/opencode.json"] }));
    expect(screen.getByRole("heading", { name: "Files that will change" })).toBeTruthy();
    expect(container.querySelector(".detail-title .status-line")?.textContent).toBe("Not connected");
    expect(screen.getByRole("switch", { name: "Use Vellumcrest" }).getAttribute("aria-checked")).toBe("false");
    expect(container.querySelector("select")).toBeNull();
    expect(screen.queryByRole("button", { name: "Restore original settings" })).toBeNull();
  });

  it("a connected tool changed by another app shows off, the flag, and still offers restore", () => {
    const { container } = show(tool("cx", { connected: true, flag: "drift" }));
    expect(screen.getByRole("switch", { name: "Use Vellumcrest" }).getAttribute("aria-checked")).toBe("false");
    expect(container.querySelector(".detail-title .status-line")?.textContent).toBe("Settings were changed by another app");
    expect(screen.getByRole("button", { name: "Restore original settings" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Reconnect" })).toBeTruthy();
  });
});
