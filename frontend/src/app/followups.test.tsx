import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { err, ok, removeBridge } from "../test/fakeBridge";
import { backEnd, BOOT, BOOT_NO_KEY, started } from "../test/fixtures";
import { mountApp, run, settle } from "../test/mountApp";

const root = document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute("data-brand");
  root.removeAttribute("data-theme");
  root.lang = "";
  document.title = "Vellumcrest";
});
afterEach(() => {
  cleanup();
  removeBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

// A system appearance the test can switch.
function systemAppearance(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: dark,
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  };
  window.matchMedia = vi.fn().mockReturnValue(query);
  return (next: boolean) => {
    query.matches = next;
    for (const fn of Array.from(listeners)) fn();
  };
}

describe("brand", () => {
  it("marks the document and names the window after the boot reply", async () => {
    const bridge = backEnd({ ...BOOT, brand: "fennelgate", brandName: "Fennelgate" });
    expect(root.hasAttribute("data-brand")).toBe(false);
    const app = await started(bridge);
    expect(root.getAttribute("data-brand")).toBe("fennelgate");
    expect(document.title).toBe("Fennelgate");
    expect(app.view()).toMatchObject({ brandKey: "fennelgate", brandName: "Fennelgate", logoPath: "/logo-fennelgate.svg" });
    expect(app.view().t("useBrand")).toBe("Use Fennelgate");
  });

  it.each([
    ["the second brand with no stored appearance starts dark", "fennelgate", null, "dark", false],
    ["a stored appearance wins over the second brand's", "fennelgate", "light", "light", false],
    ["the default brand follows the system", "vellumcrest", null, "light", false],
  ])("%s", async (_n, brand, stored, theme, dark) => {
    systemAppearance(dark);
    if (stored) localStorage.setItem("theme", stored);
    await started(backEnd({ ...BOOT, brand, brandName: brand }));
    expect(root.getAttribute("data-theme")).toBe(theme);
    expect(localStorage.getItem("theme")).toBe(stored);
  });

  it("keeps the default brand words until the boot reply is there", async () => {
    const bridge = backEnd();
    bridge.later("boot");
    const app = await started(bridge);
    expect(app.view()).toMatchObject({ brandKey: "vellumcrest", brandName: "Vellumcrest", logoPath: "/logo.png", hasKey: false });
    expect(root.hasAttribute("data-brand")).toBe(false);
    expect(app.view().t("welcome")).toBe("Welcome to Vellumcrest");
  });
});

describe("language", () => {
  it.each<[string | null, string[], string]>([
    ["de", ["fr-FR"], "de"],
    ["zh-TW", ["en"], "zh-HK"],
    ["it", ["ko-KR", "en"], "ko"],
    [null, ["it", "nl"], "en"],
    [null, ["pt-PT"], "pt-BR"],
  ])("stored %j with system %j starts in %s and stores it", async (stored, system, lang) => {
    if (stored) localStorage.setItem("lang", stored);
    vi.spyOn(navigator, "languages", "get").mockReturnValue(system);
    const app = await started(backEnd());
    expect(app.view().lang).toBe(lang);
    expect(root.lang).toBe(lang);
    expect(localStorage.getItem("lang")).toBe(lang);
  });

  it("shows the start language's texts", async () => {
    localStorage.setItem("lang", "fr");
    const app = await started(backEnd());
    expect(app.view().t("cont")).toBe("Continuer");
  });

  it("follows a change at once", async () => {
    const app = await started(backEnd());
    await run(() => app.view().setLang("ja"));
    expect(app.view().lang).toBe("ja");
    expect(root.lang).toBe("ja");
    expect(localStorage.getItem("lang")).toBe("ja");
    expect(app.view().t("cont")).toBe("続行");
  });
});

describe("theme", () => {
  it("follows the system while the choice is system, and stores a choice", async () => {
    const setSystem = systemAppearance(true);
    const app = await started(backEnd());
    expect(app.view().theme).toBe("system");
    expect(root.getAttribute("data-theme")).toBe("dark");
    await act(async () => setSystem(false));
    expect(root.getAttribute("data-theme")).toBe("light");
    await run(() => app.view().setTheme("dark"));
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(localStorage.getItem("theme")).toBe("dark");
    await act(async () => setSystem(false));
    expect(root.getAttribute("data-theme")).toBe("dark");
  });

  it("applies a stored value of another kind unchanged", async () => {
    localStorage.setItem("theme", "sepia");
    await started(backEnd());
    expect(root.getAttribute("data-theme")).toBe("sepia");
  });

  it("is set as soon as the page mounts, before any reply", async () => {
    systemAppearance(false);
    const bridge = backEnd();
    bridge.later("boot");
    bridge.later("check_update");
    mountApp();
    expect(root.getAttribute("data-theme")).toBe("light");
    expect(root.lang).toBe("en");
  });
});

describe("focus refresh", () => {
  const focus = async () => {
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
    });
    await settle();
  };
  const advance = async (ms: number) => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
  };

  it("refreshes tools, models and balance at most every five seconds", async () => {
    vi.useFakeTimers({ now: new Date("2030-01-01T00:00:00Z") });
    const bridge = backEnd();
    await started(bridge);
    await focus();
    expect(bridge.names().sort()).toEqual(["balance", "models", "tools", "tools"]);
    bridge.clear();
    await advance(4_000);
    await focus();
    expect(bridge.names()).toEqual([]);
    await advance(1_000);
    await focus();
    expect(bridge.count("models")).toBe(1);
  });

  it.each([
    ["without a stored key", BOOT_NO_KEY, { available: false, version: "", required: false, checked: true }],
    ["while an update is required", BOOT, { available: true, version: "2.0.0", required: true, checked: true }],
  ])("does nothing %s", async (_n, boot, update) => {
    vi.useFakeTimers({ now: new Date("2030-01-01T00:00:00Z") });
    const bridge = backEnd(boot);
    bridge.on("check_update", ok(update));
    await started(bridge);
    await focus();
    expect(bridge.names()).toEqual([]);
  });

  it("drops the answers of an older refresh", async () => {
    vi.useFakeTimers({ now: new Date("2030-01-01T00:00:00Z") });
    const bridge = backEnd();
    const app = await started(bridge);
    const old = bridge.later("models");
    await focus();
    bridge.on("models", err({ type: "api", fail: "expired" }));
    await advance(5_000);
    await focus();
    expect(app.view().modelsError).toBe("expired");
    expect(app.view().keyUnusable).toBe(true);
    await act(async () => old.resolve({ cc: { models: ["claude-z"], default: null } }));
    await settle();
    expect(app.view().modelsError).toBe("expired");
    expect(app.view().modelsByTool?.cc.models).not.toContain("claude-z");
  });
});

describe("notice", () => {
  it("clears a text after 2.6 seconds, restarting for a newer one; a problem stays", async () => {
    vi.useFakeTimers();
    const app = await started(backEnd());
    await run(() => app.view().setToast("one"));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2_000);
    });
    await run(() => app.view().setToast("one"));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2_000);
    });
    expect(app.view().toast).toBe("one");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(600);
    });
    expect(app.view().toast).toBe("");
    await run(() => app.view().setToast({ type: "keychain" }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(app.view().toast).toEqual({ type: "keychain" });
    await run(() => app.view().setToast(""));
    expect(app.view().toast).toBe("");
  });
});
