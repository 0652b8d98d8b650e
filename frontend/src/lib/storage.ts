// The page's local storage, guarded: a storage that throws (disabled, full) reads as absent
// and ignores writes, so it never breaks a flow.

export const STORAGE_KEYS = {
  anonymous: "anonymous",
  lang: "lang",
  theme: "theme",
} as const;

export const importedKey = (tool: string) => `imported-${tool}`;

export const storage = {
  get(key: string): string | null {
    try {
      return window.localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set(key: string, value: string): void {
    try {
      window.localStorage.setItem(key, value);
    } catch {
      // a full or disabled storage loses the value
    }
  },
};
