import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { AppState } from "../app/state";
import { progressAmount, UpdateBanner } from "./UpdateBanner";
import { renderView } from "./testView";

afterEach(cleanup);

const NEWER = { available: true, version: "1.2.0", required: false, checked: true };
const REQUIRED = { available: true, version: "1.2.0", required: true, checked: true };
const NOTHING = { available: false, version: "", required: false, checked: true };
const UNCONFIRMED = { available: true, version: "1.2.0", required: false, checked: false };

type Case = {
  name: string;
  state: Partial<AppState>;
  form?: { dismissible?: boolean; blockedForm?: boolean; blockedConnected?: boolean };
  title: string;
  body: string | null;
  error: boolean;
  buttons: string[];
};

const CASES: Case[] = [
  {
    name: "an optional update on the home screen",
    state: { updateInfo: NEWER },
    form: { dismissible: true },
    title: "Version 1.2.0 is available",
    body: "Vellumcrest will restart after the update. Your settings are kept.",
    error: false,
    buttons: ["Update now", "Later"],
  },
  {
    name: "a required update",
    state: { updateInfo: REQUIRED },
    title: "This version is no longer supported. Please update.",
    body: null,
    error: false,
    buttons: ["Update now", "Go to download", "Restore all", "Upload diagnostic logs"],
  },
  {
    // nothing to install: the download page is the way, and the first action
    name: "a required update the feed does not offer",
    state: { updateInfo: { available: false, version: "1.1.0", required: true, checked: false } },
    title: "This version is no longer supported. Please update.",
    body: null,
    error: false,
    buttons: ["Go to download", "Restore all", "Upload diagnostic logs"],
  },
  {
    name: "a required update the rules name but the feed did not confirm",
    state: { updateInfo: { ...REQUIRED, checked: false } },
    title: "This version is no longer supported. Please update.",
    body: "Couldn’t check for updates",
    error: false,
    buttons: ["Go to download", "Restore all", "Upload diagnostic logs"],
  },
  {
    name: "a failed install of a required update",
    state: { updateInfo: REQUIRED, installState: "failed", installFailure: "signature" },
    title: "This version is no longer supported. Please update.",
    body: "The download failed its security check and wasn’t installed. Get the new version from the download page.",
    error: true,
    buttons: ["Update now", "Go to download", "Restore all", "Upload diagnostic logs"],
  },
  {
    name: "a failed install in settings",
    state: { updateInfo: NEWER, installState: "failed", installFailure: "net" },
    title: "Couldn’t install the update",
    body: "The update couldn’t be downloaded. Check your network or proxy, then try again.",
    error: true,
    buttons: ["Update now", "Go to download", "Upload diagnostic logs"],
  },
  {
    name: "a manual check that failed",
    state: { updateInfo: { ...NOTHING, checked: false }, updateCheckFailed: true },
    title: "Couldn’t check for updates",
    body: null,
    error: true,
    buttons: ["Go to download", "Upload diagnostic logs"],
  },
  {
    // the feed offers nothing to install: no install that can only fail
    name: "a version the rules name but the feed did not confirm",
    state: { updateInfo: UNCONFIRMED },
    title: "Version 1.2.0 is available",
    body: "Couldn’t check for updates",
    error: false,
    buttons: ["Go to download"],
  },
  {
    // no update exists: connecting is paused, nothing promises an update, and restore is
    // not mentioned for a tool that was never connected
    name: "the blocked form of a tool never connected, without an update",
    state: { updateInfo: NOTHING },
    form: { blockedForm: true },
    title: "Connecting is paused for this version",
    body: "This version has a problem writing this tool’s settings.",
    error: false,
    buttons: ["Upload diagnostic logs"],
  },
  {
    name: "the blocked form of a connected tool, without an update",
    state: { updateInfo: NOTHING },
    form: { blockedForm: true, blockedConnected: true },
    title: "Connecting is paused for this version",
    body: "This version has a problem writing this tool’s settings. Restore still works.",
    error: false,
    buttons: ["Upload diagnostic logs"],
  },
  {
    // the feed could not say: the download page may have a newer version
    name: "the blocked form while the feed cannot be asked",
    state: { updateInfo: { ...NOTHING, checked: false } },
    form: { blockedForm: true },
    title: "Connecting is paused for this version",
    body: "This version has a problem writing this tool’s settings.",
    error: false,
    buttons: ["Go to download", "Upload diagnostic logs"],
  },
  {
    name: "the blocked form of a tool with an update",
    state: { updateInfo: NEWER },
    form: { blockedForm: true },
    title: "Version 1.2.0 is available",
    body: "Vellumcrest will restart after the update. Your settings are kept.",
    error: false,
    buttons: ["Update now", "Go to download", "Upload diagnostic logs"],
  },
  {
    name: "starting an install hides Later",
    state: { updateInfo: NEWER, installState: "starting" },
    form: { dismissible: true },
    title: "Version 1.2.0 is available",
    body: "Preparing the update…",
    error: false,
    buttons: ["Update now"],
  },
  {
    name: "a download with a total",
    state: { updateInfo: NEWER, installState: { stage: "download", downloaded: 5_000_000, total: 20_000_000 } },
    title: "Version 1.2.0 is available",
    body: "Downloading update… 25%",
    error: false,
    buttons: ["Update now"],
  },
  {
    name: "a download without a total",
    state: { updateInfo: NEWER, installState: { stage: "download", downloaded: 12_345_678, total: null } },
    title: "Version 1.2.0 is available",
    body: "Downloading update… 12.3 MB",
    error: false,
    buttons: ["Update now"],
  },
  {
    name: "the install step",
    state: { updateInfo: NEWER, installState: { stage: "install" } },
    title: "Version 1.2.0 is available",
    body: "Installing the update and restarting…",
    error: false,
    buttons: ["Update now"],
  },
];

describe("UpdateBanner", () => {
  it.each(CASES)("$name", ({ state, form, title, body, error, buttons }) => {
    renderView(<UpdateBanner {...form} />, state);
    const banner = screen.getByRole(error ? "alert" : "status");
    expect(banner.querySelector("strong")?.textContent).toBe(title);
    expect(banner.querySelector(".banner-body")?.textContent ?? null).toBe(body);
    expect(Array.from(banner.querySelectorAll("button")).map((b) => b.textContent)).toEqual(buttons);
  });

  it("titles the page with a level-one heading where it stands alone", () => {
    renderView(<UpdateBanner heading />, { updateInfo: REQUIRED });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("This version is no longer supported. Please update.");
    cleanup();
    renderView(<UpdateBanner dismissible />, { updateInfo: NEWER });
    expect(screen.queryByRole("heading")).toBeNull();
  });

  it("is filled where it stands alone and outlined on the home screen", () => {
    renderView(<UpdateBanner />, { updateInfo: NEWER });
    expect(screen.getByRole("button", { name: "Update now" }).className).toContain("btn-filled");
    cleanup();
    renderView(<UpdateBanner dismissible />, { updateInfo: NEWER });
    expect(screen.getByRole("button", { name: "Update now" }).className).toContain("btn-outlined");
  });

  it("makes the download page the first action when nothing can be installed", () => {
    renderView(<UpdateBanner heading />, { updateInfo: { available: false, version: "1.1.0", required: true, checked: false } });
    expect(screen.getByRole("button", { name: "Go to download" }).className).toContain("btn-filled");
    cleanup();
    renderView(<UpdateBanner />, { updateInfo: REQUIRED });
    expect(screen.getByRole("button", { name: "Go to download" }).className).toContain("btn-outlined");
  });

  it.each([
    ["check", "No update could be found to install. Check for updates later, or get the new version from the download page."],
    ["net", "The update couldn’t be downloaded. Check your network or proxy, then try again."],
    ["download", "The download didn’t finish. Try again, or get the new version from the download page."],
    ["signature", "The download failed its security check and wasn’t installed. Get the new version from the download page."],
    ["install", "The update couldn’t be installed in the app’s folder; this version is unchanged. Get the new version from the download page."],
    ["", "Try again, or get the new version from the download page."],
    ["toString", "Try again, or get the new version from the download page."],
  ])("says why an install failed (%j) and what to do", (kind, body) => {
    renderView(<UpdateBanner />, { updateInfo: NEWER, installState: "failed", installFailure: kind });
    expect(screen.getByRole("alert").querySelector(".banner-body")?.textContent).toBe(body);
  });

  it("runs its operations and refuses the install while another operation or an install runs", async () => {
    const user = userEvent.setup({ delay: null });
    const { ops, update } = renderView(<UpdateBanner />, { updateInfo: REQUIRED });
    await user.click(screen.getByRole("button", { name: "Update now" }));
    await user.click(screen.getByRole("button", { name: "Go to download" }));
    await user.click(screen.getByRole("button", { name: "Restore all" }));
    expect(ops.startInstall).toHaveBeenCalledTimes(1);
    expect(ops.openPage).toHaveBeenCalledWith("update");
    expect(ops.setDialog).toHaveBeenCalledWith("all");
    update({ working: true });
    expect((screen.getByRole("button", { name: "Update now" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Restore all" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Go to download" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("dismisses with Later", async () => {
    const { ops } = renderView(<UpdateBanner dismissible />, { updateInfo: NEWER });
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Later" }));
    expect(ops.dismissUpdate).toHaveBeenCalledTimes(1);
  });
});

describe("progressAmount", () => {
  it.each([
    ["en", 12_345_678, null, "12.3 MB"],
    ["en", 12_345_678, 0, "12.3 MB"],
    ["en", 30, 20, "100%"],
    ["en", 1, 3, "33%"],
    ["de", 12_345_678, null, "12,3 MB"],
    ["fr", 1, 2, "50 %"],
  ])("%s %d of %s reads %s", (lang, downloaded, total, want) => {
    expect(progressAmount(lang, downloaded, total).replace(/\u202f|\u00a0/g, " ")).toBe(want);
  });
});
