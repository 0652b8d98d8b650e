import { localeOf } from "../i18n/languages";
import type { AccountBalance } from "./types";

// The balance in the language's locale, with the narrow currency symbol; a plain number
// with at most two fraction digits when the currency is empty or not a currency code.
export function formatBalance(lang: string, balance: AccountBalance | null | undefined): string {
  if (!balance) return "—";
  const locale = localeOf(lang);
  try {
    return new Intl.NumberFormat(locale, {
      style: "currency",
      currency: balance.currency,
      currencyDisplay: "narrowSymbol",
    }).format(balance.amount);
  } catch {
    return new Intl.NumberFormat(locale, { maximumFractionDigits: 2 }).format(balance.amount);
  }
}
