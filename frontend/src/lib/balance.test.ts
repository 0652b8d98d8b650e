import { describe, expect, it } from "vitest";
import { formatBalance } from "./balance";

describe("formatBalance", () => {
  it.each([
    ["en", null, "—"],
    ["en", { amount: 12.5, currency: "USD" }, "$12.50"],
    ["de", { amount: 1234.5, currency: "EUR" }, "1.234,50 €"],
    ["en", { amount: 3, currency: "CNY" }, "¥3.00"],
    ["en", { amount: 3.14159, currency: "" }, "3.14"],
    ["en", { amount: 1000, currency: "" }, "1,000"],
    ["fr", { amount: 2.5, currency: "not a code" }, "2,5"],
    ["xx", { amount: 9, currency: "USD" }, "$9.00"],
    ["en", { amount: -2, currency: "USD" }, "-$2.00"],
  ])("%s %j", (lang, balance, text) => {
    expect(formatBalance(lang, balance).replace(/\u00a0|\u202f/g, " ")).toBe(text);
  });
});
