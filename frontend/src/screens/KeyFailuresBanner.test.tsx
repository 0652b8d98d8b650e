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

const OC = " ~/.config/opencode/opencode.json";

// Whatever stopped a tool, its cause and its file are named, and that the tool still uses
// the old key; never "Nothing changed", since the application took the new key. A problem
// that is not a file's reads as the file fallback's cause, without a file.
const KINDS: [string, ToolFailure["problem"], string][] = [
  ["a file that could not be written", file("io"), `Couldn’t read or write the file. This tool still uses the old key.${OC}`],
  ["no permission", file("permission"), `No permission to write. This tool still uses the old key.${OC}`],
  ["another app changing the file", file("race"), `Another app changed the file. This tool still uses the old key.${OC}`],
  ["a file that cannot be read", file("parse"), `The settings file can’t be read. This tool still uses the old key.${OC}`],
  ["a change record that cannot be read", file("record", ""), "Restore data can’t be read. This tool still uses the old key."],
  ["a refusal", { type: "refused" }, "Couldn’t read or write the file. This tool still uses the old key."],
  ["a keychain failure", { type: "keychain" }, "Couldn’t read or write the file. This tool still uses the old key."],
  ["a service failure", { type: "api", fail: "net" }, "Couldn’t read or write the file. This tool still uses the old key."],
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

  it("names every tool with its cause and file", () => {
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
      "These tools still use the old key." +
        ` OpenCode: Couldn’t read or write the file.${OC}` +
        " Codex: No permission to write. ~/.codex/config.toml" +
        " Kimi Code: Couldn’t read or write the file. ~/.kimi-code/config.toml",
    );
  });

  // The other connected tools took the new key: said, with the dictionary's own sentence
  // for the one tool a missing write permission stopped.
  it.each<[string, ToolFailure[], string]>([
    ["one tool without permission", [{ tool: "oc", problem: file("permission") }], `No permission to write. This tool still uses the old key. The others are updated.${OC}`],
    ["one tool another app changed", [{ tool: "oc", problem: file("race") }], `Another app changed the file. This tool still uses the old key. The others are updated.${OC}`],
    [
      "two tools",
      [
        { tool: "oc", problem: file("permission") },
        { tool: "km", problem: file("io", "~/.kimi-code/config.toml") },
      ],
      `These tools still use the old key. The others are updated. OpenCode: No permission to write.${OC} Kimi Code: Couldn’t read or write the file. ~/.kimi-code/config.toml`,
    ],
  ])("says the others are updated: %s", (_n, failures, body) => {
    const toolList = [tool("cc", { connected: true, model: "claude-sonnet-5" }), tool("oc", { connected: true }), tool("km", { connected: true })];
    renderView(view, { ...base, toolList, failures });
    expect(screen.getByRole("alert").querySelector(".banner-body")?.textContent).toBe(body);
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
