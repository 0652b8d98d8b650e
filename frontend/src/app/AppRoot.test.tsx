import { cleanup, render, screen } from "@testing-library/react";
import { Component, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { err, ok, removeBridge } from "../test/fakeBridge";
import { backEnd, BOOT } from "../test/fixtures";
import { settle } from "../test/mountApp";
import { AppRoot, StartFailed } from "./AppRoot";

class Catch extends Component<{ children: ReactNode }, { error: unknown }> {
  state = { error: null as unknown };
  static getDerivedStateFromError(error: unknown) {
    return { error };
  }
  render() {
    return this.state.error ? <p>caught {String(this.state.error)}</p> : this.props.children;
  }
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  removeBridge();
  vi.restoreAllMocks();
});

describe("AppRoot", () => {
  it("shows the loading text until boot has answered, and the screen while the update check runs", async () => {
    const bridge = backEnd();
    const boot = bridge.later("boot");
    const update = bridge.later("check_update");
    render(<AppRoot />);
    await settle();
    expect(screen.getByText("Loading…")).toBeTruthy();
    boot.resolve(BOOT);
    await settle();
    // A slow update feed holds nothing back: the home screen is there, without a banner.
    expect(screen.queryByText("Loading…")).toBeNull();
    expect(document.querySelector(".topbar")).not.toBeNull();
    expect(screen.getByRole("heading", { name: "Your tools" })).toBeTruthy();
    expect(document.querySelector(".page .banner")).toBeNull();
    expect(document.getElementById("toast")).not.toBeNull();
    // The banner comes when the check ends.
    update.resolve({ available: true, version: "1.2.0", required: false, checked: true });
    await settle();
    expect(document.querySelector(".page .banner strong")?.textContent).toBe("Version 1.2.0 is available");
  });

  it("shows a required update alone, as the page's main content under its own heading", async () => {
    backEnd().on("check_update", ok({ available: true, version: "2.0.0", required: true, checked: true }));
    render(<AppRoot />);
    await settle();
    const main = screen.getByRole("main");
    expect(main.querySelector(".banner")).not.toBeNull();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("This version is no longer supported. Please update.");
    expect(main.contains(screen.getByRole("heading", { level: 1 }))).toBe(true);
    expect(document.querySelector(".topbar, .welcome")).toBeNull();
  });

  it.each([
    ["an unreadable boot reply", ok("boot")],
    ["a rejected boot", err("the command bridge is not available")],
  ])("hands %s to the crash screen", async (_n, answer) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    backEnd().on("boot", answer);
    render(
      <Catch>
        <AppRoot />
      </Catch>,
    );
    await settle();
    expect(screen.getByText(`caught ${new StartFailed()}`)).toBeTruthy();
  });

  it.each([
    ["a boot reply with members of the wrong type", ok({ ...BOOT, key: 5, brand: null, brandName: ["x"], version: {} })],
    ["a tools reply that is not a list", ok({ tools: [] })],
  ])("survives %s", async (name, answer) => {
    const bridge = backEnd();
    if (name.startsWith("a boot")) bridge.on("boot", answer);
    else bridge.on("tools", answer);
    render(<AppRoot />);
    await settle();
    expect(document.querySelector(".app")).not.toBeNull();
    expect(document.documentElement.getAttribute("data-brand")).toBe("vellumcrest");
  });
});
