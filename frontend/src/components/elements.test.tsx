import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translate, type TextParams } from "../i18n/translate";
import type { TextKey } from "../i18n/dictionaries/en";
import { Banner } from "./Banner";
import { Button } from "./Button";
import { Icon, ICONS } from "./Icon";
import { KeyForm } from "./KeyForm";
import { LanguageMenu } from "./LanguageMenu";
import { ModelSelect } from "./ModelSelect";
import { ToggleSwitch } from "./ToggleSwitch";

afterEach(cleanup);

const t = (key: TextKey, params?: TextParams) => translate("en", key, params);

describe("basic elements", () => {
  it("draws every icon as a hidden line drawing of the asked size", () => {
    for (const name of Object.keys(ICONS) as (keyof typeof ICONS)[]) {
      const { container, unmount } = render(<Icon name={name} size={18} />);
      const svg = container.querySelector("svg")!;
      expect(svg.getAttribute("aria-hidden")).toBe("true");
      expect(svg.getAttribute("class")).toBe("ico");
      expect(svg.getAttribute("width")).toBe("18");
      expect(svg.querySelectorAll("path").length).toBeGreaterThan(0);
      unmount();
    }
  });

  it("gives buttons their kind's classes and never submits a form", () => {
    render(
      <form onSubmit={() => expect.unreachable()}>
        <Button kind="cta" className="x">
          Top up
        </Button>
        <Button>Plain</Button>
      </form>,
    );
    expect(screen.getByText("Top up").className).toBe("btn btn-cta x");
    expect(screen.getByText("Plain").className).toBe("btn btn-outlined");
    expect(screen.getByText("Plain").getAttribute("type")).toBe("button");
    fireEvent.click(screen.getByText("Plain"));
  });

  it.each([
    [true, "alert", "banner err"],
    [false, "status", "banner"],
  ])("a banner with error %s is a %s", (error, role, className) => {
    render(
      <Banner error={error} title="Title" body="Body">
        <button>Act</button>
      </Banner>,
    );
    const banner = screen.getByRole(role);
    expect(banner.className).toBe(className);
    expect(within(banner).getByText("Title").tagName).toBe("STRONG");
    expect(within(banner).getByText("Body").className).toBe("banner-body");
    expect(banner.querySelector(".acts button")?.textContent).toBe("Act");
  });

  it("shows no body or actions that were not given", () => {
    render(<Banner title="Only" />);
    expect(screen.getByRole("status").querySelector(".banner-body, .acts")).toBeNull();
  });

  it("makes the switch a named switch with its state", async () => {
    const onClick = vi.fn();
    render(<ToggleSwitch on label="Codex" onClick={onClick} />);
    const sw = screen.getByRole("switch", { name: "Codex" });
    expect(sw.getAttribute("aria-checked")).toBe("true");
    await userEvent.setup({ delay: null }).click(sw);
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});

describe("ModelSelect", () => {
  const options = (select: HTMLElement) =>
    Array.from(select.querySelectorAll("option")).map((o) => [o.parentElement?.getAttribute("label") ?? "", o.textContent]);

  it.each([
    {
      // marked, never shown as if it could be chosen
      name: "a value no longer usable comes first, before the family groups",
      models: ["gpt-6", "claude-opus-5", "claude-sonnet-5"],
      value: "claude-old",
      want: [["", "claude-old (no longer offered)"], ["Claude", "claude-opus-5"], ["Claude", "claude-sonnet-5"], ["GPT", "gpt-6"]],
      disabled: false,
    },
    {
      name: "an empty value shows a dash first",
      models: ["kimi-k3"],
      value: "",
      want: [["", "—"], ["Kimi", "kimi-k3"]],
      disabled: false,
    },
    {
      name: "ids of no family are not offered",
      models: ["deepseek-v4", "mistral-large", "gemini-3-pro"],
      value: "deepseek-v4",
      want: [["DeepSeek", "deepseek-v4"], ["Gemini", "gemini-3-pro"]],
      disabled: false,
    },
    {
      name: "a list of such ids alone still enables the drop-down but offers nothing",
      models: ["mistral-large"],
      value: "",
      want: [["", "—"]],
      disabled: false,
    },
    { name: "an empty list disables it", models: [], value: "", want: [["", "—"]], disabled: true },
  ])("$name", ({ models, value, want, disabled }) => {
    render(<ModelSelect t={t} models={models} value={value} onChange={() => {}} />);
    const select = screen.getByRole("combobox", { name: "Model" }) as HTMLSelectElement;
    expect(options(select)).toEqual(want);
    expect(select.disabled).toBe(disabled);
  });

  it("reports the chosen id and shows its note", async () => {
    const onChange = vi.fn();
    render(<ModelSelect t={t} models={["claude-a", "claude-b"]} value="claude-a" note="Restart it" onChange={onChange} />);
    const select = screen.getByRole("combobox", { name: "Model" });
    expect(screen.getByText("Restart it").className).toBe("sub");
    await userEvent.setup({ delay: null }).selectOptions(select, "claude-b");
    expect(onChange).toHaveBeenCalledWith("claude-b");
  });

  // The drop-down is narrower than the mark after a long id: the note says it in words.
  it.each([
    ["a withdrawn model", ["claude-a"], "claude-old", "claude-old is no longer offered. Choose another model. Restart it"],
    ["an offered model", ["claude-a"], "claude-a", "Restart it"],
    ["a model while no list is loaded", [], "claude-old", "Restart it"],
  ])("the note of %s", (_n, models, value, text) => {
    render(<ModelSelect t={t} models={models} value={value} note="Restart it" onChange={() => {}} />);
    const select = screen.getByRole("combobox", { name: "Model" });
    expect(document.getElementById(select.getAttribute("aria-describedby")!)?.textContent).toBe(text);
  });
});

describe("KeyForm", () => {
  it("is a labelled, masked, focused field whose Enter submits without leaving the page", async () => {
    const user = userEvent.setup({ delay: null });
    const onSubmit = vi.fn();
    const onChange = vi.fn();
    render(<KeyForm t={t} value="vc-x" error={null} busy={false} onChange={onChange} onSubmit={onSubmit} />);
    const input = screen.getByLabelText("API key") as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect(input.type).toBe("password");
    expect(input.placeholder).toBe("vc-…");
    expect(input.autocomplete).toBe("off");
    expect(input.getAttribute("spellcheck")).toBe("false");
    await user.keyboard("y{Enter}");
    expect(onChange).toHaveBeenCalledWith("vc-xy");
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it("shows and hides the key from a named button", async () => {
    const user = userEvent.setup({ delay: null });
    render(<KeyForm t={t} value="" error={null} busy={false} onChange={() => {}} onSubmit={() => {}} />);
    await user.click(screen.getByRole("button", { name: "Show" }));
    expect((screen.getByLabelText("API key") as HTMLInputElement).type).toBe("text");
    await user.click(screen.getByRole("button", { name: "Hide" }));
    expect((screen.getByLabelText("API key") as HTMLInputElement).type).toBe("password");
  });

  it("shows the error's message as an alert with the diagnostics beside it", () => {
    render(
      <KeyForm
        t={t}
        value=""
        error={{ type: "api", fail: "expired" }}
        busy
        onChange={() => {}}
        onSubmit={() => {}}
        diagnostics={<button>Upload</button>}
      />,
    );
    expect(screen.getByRole("alert").textContent).toBe(t("kExp"));
    expect(screen.getByText("Upload").closest(".acts")).not.toBeNull();
    expect((screen.getByLabelText("API key") as HTMLInputElement).disabled).toBe(true);
  });
});

describe("LanguageMenu", () => {
  it.each([
    ["zh-HK", "ZH"],
    ["zh-CN", "ZH"],
    ["pt-BR", "PT"],
    ["en", "EN"],
  ])("the compact button of %s reads %s", (lang, code) => {
    render(<LanguageMenu lang={lang} label="Language" onSelect={() => {}} />);
    const toggle = screen.getByRole("button", { name: `Language ${code}` });
    expect(toggle.querySelector(".language-code")?.textContent).toBe(code);
  });

  it("opens, marks the current language and closes on a choice with the focus on its toggle", async () => {
    const user = userEvent.setup({ delay: null });
    const onSelect = vi.fn();
    render(<LanguageMenu fullName lang="de" label="Language" onSelect={onSelect} />);
    const toggle = screen.getByRole("button", { name: "Language Deutsch" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    await user.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    const menu = screen.getByRole("group", { name: "Language" });
    expect(toggle.getAttribute("aria-controls")).toBe(menu.id);
    const items = within(menu).getAllByRole("button");
    expect(items.map((b) => b.textContent)).toEqual([
      "English", "हिन्दी", "Español", "Português (Brasil)", "日本語", "Français", "Русский", "Deutsch", "한국어",
      "繁體中文（香港）", "简体中文",
    ]);
    expect(items.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.textContent)).toEqual(["Deutsch"]);
    await user.click(within(menu).getByText("日本語"));
    expect(onSelect).toHaveBeenCalledWith("ja");
    expect(menu.hidden).toBe(true);
    expect(document.activeElement).toBe(toggle);
  });

  it("closes on Escape and on a click outside", async () => {
    const user = userEvent.setup({ delay: null });
    render(
      <>
        <LanguageMenu lang="en" label="Language" onSelect={() => {}} />
        <p>elsewhere</p>
      </>,
    );
    const toggle = screen.getByRole("button", { name: "Language EN" });
    const menu = () => screen.getByRole("group", { hidden: true });
    await user.click(toggle);
    await user.tab();
    expect(menu().contains(document.activeElement)).toBe(true);
    await user.keyboard("{Escape}");
    expect(menu().hidden).toBe(true);
    expect(document.activeElement).toBe(toggle);
    await user.click(toggle);
    await user.click(screen.getByText("elsewhere"));
    expect(menu().hidden).toBe(true);
  });
});
