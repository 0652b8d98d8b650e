import { cleanup, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { AppState } from "../app/state";
import { BOOT, renderView } from "../components/testView";
import { SettingsView } from "./SettingsView";

afterEach(cleanup);

const BASE: Partial<AppState> = { bootInfo: BOOT, screen: "settings", balanceInfo: { amount: 12.5, currency: "USD" } };
const NOTHING_NEW = { available: false, version: "", required: false, checked: true };

describe("SettingsView", () => {
  it("shows the four sections with the key, balance and version", () => {
    renderView(<SettingsView />, { ...BASE, updateInfo: NOTHING_NEW });
    expect(screen.getAllByRole("heading").map((h) => h.textContent)).toEqual(["General", "Account", "Maintenance", "About"]);
    expect(screen.getByText(BOOT.key!)).toBeTruthy();
    expect(screen.getByText("$12.50")).toBeTruthy();
    expect(screen.getByText("Version 1.1.0")).toBeTruthy();
    expect(screen.getByText("Up to date")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Upload diagnostic logs" })).toBeTruthy();
  });

  it("picks the language and the appearance", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops } = renderView(<SettingsView />, { ...BASE, theme: "dark" });
    const select = screen.getByRole("combobox", { name: "Language" }) as HTMLSelectElement;
    expect(select.value).toBe("en");
    await user.selectOptions(select, "ko");
    expect(ops.setLang).toHaveBeenCalledWith("ko");
    const segments = screen.getByRole("group", { name: "Appearance" });
    expect(within(segments).getAllByRole("button").map((b) => [b.textContent, b.getAttribute("aria-pressed")])).toEqual([
      ["System", "false"],
      ["Light", "false"],
      ["Dark", "true"],
    ]);
    await user.click(within(segments).getByText("Light"));
    expect(ops.setTheme).toHaveBeenCalledWith("light");
  });

  it("opens the account and maintenance dialogs and checks for updates", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops } = renderView(<SettingsView />, BASE);
    await user.click(screen.getByRole("button", { name: "Change key" }));
    await user.click(screen.getByRole("button", { name: "Restore all" }));
    await user.click(screen.getByRole("button", { name: "Remove API key from this computer" }));
    await user.click(screen.getByRole("button", { name: "Check for updates" }));
    await user.click(screen.getByRole("button", { name: "Top up" }));
    expect(ops.openKeyDialog).toHaveBeenCalledTimes(1);
    expect(ops.setDialog.mock.calls).toEqual([["all"], ["remove"]]);
    expect(ops.checkForUpdates).toHaveBeenCalledTimes(1);
    expect(ops.openPage).toHaveBeenCalledWith("workspace");
  });

  it("a failed update check hides the diagnostics row and shows the banner with the upload", () => {
    const { container } = renderView(<SettingsView />, {
      ...BASE,
      updateInfo: { ...NOTHING_NEW, checked: false },
      updateCheckFailed: true,
    });
    expect(screen.queryByText("Diagnostic logs")).toBeNull();
    expect(screen.queryByText("Up to date")).toBeNull();
    const banner = container.querySelector(".about .banner")!;
    expect(banner.querySelector("strong")?.textContent).toBe("Couldn’t check for updates");
    expect(within(banner as HTMLElement).getByRole("button", { name: "Upload diagnostic logs" })).toBeTruthy();
  });

  it.each([
    ["working", { working: true }, ["Restore all", "Remove API key from this computer"]],
    ["checking", { checkingUpdate: true }, ["Check for updates"]],
  ])("while %s the matching buttons are held", (_, state, held) => {
    renderView(<SettingsView />, { ...BASE, ...state });
    for (const name of held) expect((screen.getByRole("button", { name }) as HTMLButtonElement).disabled).toBe(true);
  });
});
