import { localeOf } from "../i18n/languages";
import type { AccountBalance } from "./types";

// The balance in the language's locale, with the narrow currency symbol; a plain number
// with at most two fraction digits when the currency is empty or not a currency code.
export function formatBalance(lang: string, balance: AccountBalance | null | undefined): string {
  if (!balance) return "—";
  const locale = localeOf(lang);
  // A balance of -0 is no debt: it reads "0", never "-0".
  const amount = balance.amount === 0 ? 0 : balance.amount;
  try {
    return new Intl.NumberFormat(locale, {
      style: "currency",
      currency: balance.currency,
      currencyDisplay: "narrowSymbol",
    }).format(amount);
  } catch {
    return new Intl.NumberFormat(locale, { maximumFractionDigits: 2 }).format(amount);
  }
}
