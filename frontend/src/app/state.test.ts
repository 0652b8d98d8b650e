import { afterEach, describe, expect, it } from "vitest";
import { tool } from "../test/fixtures";
import { chooseMainArea, derive, initialState, type AppState } from "./state";

const BOOT = { key: "vc-…", keychainError: false, version: "1.1.0", origin: "o", brand: "vellumcrest", brandName: "Vellumcrest" };
const UPDATE = { available: false, version: "", required: false, checked: true };
const MODELS = {
  cc: { models: ["claude-a"], default: null },
  cx: { models: [], default: null },
  oc: { models: [], default: null },
  cd: { models: [], default: null },
  km: { models: [], default: null },
  gm: { models: [], default: null },
  wb: { models: [], default: null },
};
const EMPTY_MODELS = { ...MODELS, cc: { models: [], default: null } };

const state = (patch: Partial<AppState> = {}): AppState => ({ ...initialState("en", "system"), ...patch });

afterEach(() => localStorage.clear());

describe("chooseMainArea", () => {
  it.each<[string, Partial<AppState>, string]>([
    ["before the boot reply", { updateInfo: UPDATE }, "loading"],
    // A slow update check holds nothing back; its banner comes when it answers.
    ["before the update check", { bootInfo: BOOT }, "welcome"],
    ["before the update check, with a key", { bootInfo: BOOT, screen: "home" }, "home"],
    ["while an update is required", { bootInfo: BOOT, updateInfo: { ...UPDATE, required: true }, screen: "home" }, "required"],
    ["on welcome", { bootInfo: BOOT, updateInfo: UPDATE }, "welcome"],
    ["on detail without the tool", { bootInfo: BOOT, updateInfo: UPDATE, screen: "detail", selectedTool: "cx" }, "welcome"],
    ["on detail with the tool", { bootInfo: BOOT, updateInfo: UPDATE, screen: "detail", selectedTool: "cx", toolList: [tool("cx")] }, "detail"],
    ["on settings", { bootInfo: BOOT, updateInfo: UPDATE, screen: "settings" }, "settings"],
    ["on home", { bootInfo: BOOT, updateInfo: UPDATE, screen: "home" }, "home"],
  ])("%s", (_n, patch, area) => {
    const s = state(patch);
    expect(chooseMainArea(s, derive(s))).toBe(area);
  });
});

describe("derive", () => {
  it.each<[string, Partial<AppState>, Partial<ReturnType<typeof derive>>]>([
    ["nothing loaded", {}, { updateRequired: false, installing: false, hasKey: false, noUsableModels: false, keyUnusable: false, usableModels: [] }],
    ["a key", { bootInfo: BOOT }, { hasKey: true }],
    ["an empty key", { bootInfo: { ...BOOT, key: "" } }, { hasKey: false }],
    ["an install starting", { installState: "starting" }, { installing: true }],
    ["a failed install", { installState: "failed" }, { installing: false }],
    ["usable models of the selected tool", { modelsByTool: MODELS }, { usableModels: ["claude-a"], noUsableModels: false }],
    ["a tool that takes no models", { modelsByTool: MODELS, selectedTool: "ch" }, { usableModels: [] }],
    ["no models for any tool", { modelsByTool: EMPTY_MODELS }, { noUsableModels: true }],
    ["an unusable key", { modelsError: "quota" }, { keyUnusable: true }],
    ["a network failure", { modelsError: "net" }, { keyUnusable: false }],
  ])("%s", (_n, patch, expected) => {
    expect(derive(state(patch))).toMatchObject(expected);
  });

  it("reads the import mark on every call", () => {
    expect(derive(state()).importedCherry).toBe(false);
    localStorage.setItem("imported-ch", "1");
    expect(derive(state()).importedCherry).toBe(true);
  });

  it.each<[string, Partial<AppState>, Parameters<typeof tool>[1], boolean]>([
    ["a tool that is off, models loaded", { modelsByTool: MODELS }, {}, false],
    ["while working", { modelsByTool: MODELS, working: true }, {}, true],
    ["managed by the organization", { modelsByTool: MODELS }, { flag: "mdm", connected: true }, true],
    ["unreadable restore data", { modelsByTool: MODELS }, { flag: "record", connected: true }, true],
    ["blocked and off", { modelsByTool: MODELS }, { flag: "blocked" }, true],
    ["blocked but on, so it can be restored", { modelsByTool: MODELS }, { flag: "blocked", connected: true }, false],
    ["off before the models loaded", {}, {}, true],
    ["on before the models loaded", {}, { connected: true }, false],
    ["off with a models error", { modelsByTool: MODELS, modelsError: "net" }, {}, true],
    ["off with no usable models anywhere", { modelsByTool: EMPTY_MODELS }, {}, true],
    ["drifted counts as off", { modelsError: "busy" }, { connected: true, flag: "drift" }, true],
  ])("switchDisabled: %s", (_n, patch, more, disabled) => {
    expect(derive(state(patch)).switchDisabled(tool("cx", more))).toBe(disabled);
  });
});
