import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { AppState } from "../app/state";
import { BOOT, MODELS, renderView, tool } from "../components/testView";
import type { ToolFailure } from "../lib/types";
import { AccountBanner } from "./AccountBanner";
import { SettingsView } from "./SettingsView";
import { ToolDetailView } from "./ToolDetailView";

afterEach(cleanup);

// A key change can start on the home screen (account banner), in the settings and on a
// tool's detail screen (a test that found the key refused): each shows the tools that kept
// the old key, with the same texts.
const SCREENS: [string, ReactNode, Partial<AppState>][] = [
  ["home", <AccountBanner />, { screen: "home" }],
  ["settings", <SettingsView />, { screen: "settings" }],
  ["detail", <ToolDetailView tool={tool("cc", { connected: true, model: "claude-sonnet-5" })} />, { screen: "detail" }],
];

const file = (kind: string, f = "~/.config/opencode/opencode.json") =>
  ({ type: "file", error: { kind }, file: f }) as ToolFailure["problem"];

// Whatever stopped a tool, it is named; a problem that is not a file's reads as the file
// fallback's title.
const KINDS: [string, ToolFailure["problem"], string][] = [
  ["a file that could not be written", file("io"), "Nothing changed: couldn’t read or write the file"],
  ["no permission", file("permission"), "Nothing changed: no permission to write"],
  ["another app editing the file", file("race"), "Nothing changed: another app is editing the file"],
  ["a file that cannot be read", file("parse"), "Nothing changed: the settings file can’t be read"],
  ["a change record that cannot be read", file("record"), "Restore data can’t be read"],
  ["a refusal", { type: "refused" }, "Nothing changed: couldn’t read or write the file"],
  ["a keychain failure", { type: "keychain" }, "Nothing changed: couldn’t read or write the file"],
  ["a service failure", { type: "api", fail: "net" }, "Nothing changed: couldn’t read or write the file"],
];

describe.each(SCREENS)("the tools that kept the old key, on the %s screen", (_name, view, state) => {
  const base: Partial<AppState> = { bootInfo: BOOT, modelsByTool: MODELS, ...state };

  it.each(KINDS)("names a tool stopped by %s", (_kind, problem, message) => {
    renderView(view, { ...base, failures: [{ tool: "oc", problem }] });
    const banner = screen.getByRole("alert");
    expect(banner.querySelector("strong")?.textContent).toBe("Couldn’t switch OpenCode to the new key");
    expect(banner.querySelector(".banner-body")?.textContent).toBe(message);
    expect(Array.from(banner.querySelectorAll("button")).map((b) => b.textContent)).toEqual([
      "Got it",
      "Retry",
      "Upload diagnostic logs",
    ]);
  });

  it("names every tool and each distinct message once", () => {
    renderView(view, {
      ...base,
      failures: [
        { tool: "oc", problem: file("io") },
        { tool: "cx", problem: file("permission", "~/.codex/config.toml") },
        { tool: "km", problem: file("io", "~/.kimi-code/config.toml") },
      ],
    });
    const banner = screen.getByRole("alert");
    expect(banner.querySelector("strong")?.textContent).toBe("Couldn’t switch OpenCode, Codex, Kimi Code to the new key");
    expect(banner.querySelector(".banner-body")?.textContent).toBe(
      "Nothing changed: couldn’t read or write the file Nothing changed: no permission to write",
    );
  });

  it("leaves the failures of a restore all or key removal to their own dialog", () => {
    const { container } = renderView(view, { ...base, dialog: "removeFail", failures: [{ tool: "oc", problem: file("io") }] });
    expect(container.textContent).not.toContain("to the new key");
  });

  it("is dismissed with Got it and retried with Retry", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, update } = renderView(view, { ...base, failures: [{ tool: "oc", problem: file("io") }] });
    await user.click(screen.getByRole("button", { name: "Got it" }));
    await user.click(screen.getByRole("button", { name: "Retry" }));
    expect(ops.clearFailures).toHaveBeenCalledTimes(1);
    expect(ops.retryKeyChange).toHaveBeenCalledTimes(1);
    update({ failures: [] });
    expect(screen.queryByText("Couldn’t switch OpenCode to the new key")).toBeNull();
  });
});
