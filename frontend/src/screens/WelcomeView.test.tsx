import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { BOOT, renderView } from "../components/testView";
import { TopBar } from "./TopBar";
import { WelcomeView } from "./WelcomeView";

afterEach(cleanup);

const NO_KEY = { ...BOOT, key: null };

describe("WelcomeView", () => {
  it("asks for the key, with the steps and the link to get one", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, container } = renderView(<WelcomeView />, { bootInfo: NO_KEY });
    expect(screen.getByRole("heading", { name: "Welcome to Vellumcrest" })).toBeTruthy();
    expect(screen.getByText("Use Vellumcrest models in your AI coding tools")).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText("API key"));
    expect((screen.getByRole("button", { name: "Continue" }) as HTMLButtonElement).disabled).toBe(true);
    expect(Array.from(container.querySelectorAll(".welcome-steps li")).map((li) => li.textContent)).toEqual([
      "1Paste your key",
      "2Turn on a tool",
      "3Restart the tool",
    ]);
    await user.click(screen.getByRole("button", { name: "Get one" }));
    expect(ops.openPage).toHaveBeenCalledWith("keys");
    await user.type(screen.getByLabelText("API key"), "v");
    expect(ops.setKeyInput).toHaveBeenCalledWith("v");
  });

  it("submits a key from the button and from Enter, never a blank one", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, update } = renderView(<WelcomeView />, { bootInfo: NO_KEY, keyInput: " \t " });
    await user.keyboard("{Enter}");
    expect(ops.submitKey).toBeUndefined();
    update({ keyInput: "vc-key" });
    await user.keyboard("{Enter}");
    await user.click(screen.getByRole("button", { name: "Continue" }));
    expect(ops.submitKey).toHaveBeenCalledTimes(2);
  });

  it("while checking offers Cancel and hides the link", async () => {
    const { ops } = renderView(<WelcomeView />, { bootInfo: NO_KEY, keyInput: "vc-key", keyChecking: true });
    expect((screen.getByRole("button", { name: "Checking your key…" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Get one" })).toBeNull();
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Cancel" }));
    expect(ops.cancelKey).toHaveBeenCalledTimes(1);
  });

  it("gives the focus back to the key field when a check is cancelled, not to the page", async () => {
    const { update } = renderView(<WelcomeView />, { bootInfo: NO_KEY, keyInput: "vc-key", keyChecking: true });
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Cancel" }));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Cancel" }));
    // the check ends: the Cancel button that had the focus goes away
    update({ keyChecking: false });
    expect(document.activeElement).toBe(screen.getByLabelText("API key"));
  });

  it("leaves the focus where the user put it when a check ends", async () => {
    const { update } = renderView(<WelcomeView />, { bootInfo: NO_KEY, keyInput: "vc-key", keyChecking: true });
    (document.querySelector(".welcome-bar button") as HTMLButtonElement).focus();
    update({ keyChecking: false });
    expect(document.activeElement).toBe(document.querySelector(".welcome-bar button"));
  });

  it.each([
    ["a keychain failure without a key error", { keychainError: true }, null, 1],
    ["a keychain failure with a key error", { keychainError: true }, { type: "keychain" as const }, 1],
    ["no keychain failure", {}, null, 0],
  ])("%s offers the upload %d time(s)", (_, boot, keyError, count) => {
    renderView(<WelcomeView />, { bootInfo: { ...NO_KEY, ...boot }, keyError });
    expect(screen.queryAllByRole("button", { name: "Upload diagnostic logs" })).toHaveLength(count);
    if ("keychainError" in boot) expect(screen.getByText("Paste your API key again to continue.")).toBeTruthy();
  });

  it("follows the second brand's name and logo", () => {
    const { container } = renderView(<WelcomeView />, { bootInfo: { ...NO_KEY, brand: "fennelgate", brandName: "Fennelgate" } });
    expect(screen.getByRole("heading", { name: "Welcome to Fennelgate" })).toBeTruthy();
    expect(container.querySelector("img.logo")?.getAttribute("src")).toBe("/logo-fennelgate.svg");
  });
});

describe("TopBar", () => {
  it("on home shows the brand, the balance, the language and settings", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, container } = renderView(<TopBar />, { bootInfo: BOOT, screen: "home", balanceInfo: { amount: 3, currency: "EUR" } });
    expect(container.querySelector(".brand")?.textContent).toBe("Vellumcrest");
    expect(container.querySelector(".balance-value")?.textContent).toBe("Balance €3.00");
    expect(screen.getByRole("button", { name: "Language EN" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Top up" }));
    await user.click(screen.getByRole("button", { name: "Settings" }));
    expect(ops.openPage).toHaveBeenCalledWith("workspace");
    expect(ops.navigate).toHaveBeenCalledWith("settings");
  });

  it.each([
    ["settings", "Settings", "page"],
    ["detail", "Codex", null],
  ] as const)("on %s shows a back button and the title %s", async (screenName, title, current) => {
    const { ops } = renderView(<TopBar />, { bootInfo: BOOT, screen: screenName, selectedTool: "cx" });
    expect(screen.getByRole("heading", { name: title })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Settings" }).getAttribute("aria-current")).toBe(current);
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Back" }));
    expect(ops.navigate).toHaveBeenCalledWith("home");
  });

  it("a balance that failed to load shows a dash", () => {
    const { container } = renderView(<TopBar />, { bootInfo: BOOT, screen: "home" });
    expect(container.querySelector(".balance-value .mono")?.textContent).toBe("—");
  });
});
