import { describe, expect, it } from "vitest";
import { brandTranslator, translate } from "./translate";

describe("translate", () => {
  it("fills placeholders, and removes those without a value", () => {
    expect(translate("en", "eParseB", { f: "~/.claude/settings.json", n: 12 })).toBe(
      "~/.claude/settings.json has an error on line 12. Fix it and retry.",
    );
    expect(translate("en", "eParseB", { f: "x" })).toBe("x has an error on line . Fix it and retry.");
    expect(translate("en", "summary", { n: 1234.5 })).toBe("1234.5 connected · restart a tool to apply changes");
  });

  it("does not fill a value into another placeholder", () => {
    expect(translate("en", "connect", { t: "{n}", n: 3 })).toBe("Connect {n}");
  });

  it("falls back to English for a language without a dictionary", () => {
    expect(translate("it", "cont")).toBe("Continue");
    expect(translate("__proto__", "cont")).toBe("Continue");
  });

  it("takes a member of params only when it is its own", () => {
    expect(translate("en", "connect", Object.create({ t: "inherited" }))).toBe("Connect ");
  });
});

describe("brandTranslator", () => {
  it("replaces the brand words with the named brand", () => {
    const t = brandTranslator("en", "fennelgate", "Fennelgate");
    expect(t("useBrand")).toBe("Use Fennelgate");
    expect(t("dsGuide")).toContain("Provider ID fennelgate,");
    expect(t("dsGuide")).not.toMatch(/vellumcrest/i);
  });

  it("keeps the default brand's words unchanged", () => {
    const t = brandTranslator("en", "vellumcrest", "Vellumcrest");
    expect(t("useBrand")).toBe("Use Vellumcrest");
    expect(t("dsGuide")).toContain("Provider ID vellumcrest,");
  });
});
