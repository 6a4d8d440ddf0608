import { persistentStore } from "@/platform/store/persistentStore";

export type ThemePreference = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "plinthwick-color-theme-v1";
const DARK_QUERY = "(prefers-color-scheme: dark)";
const THEME_COLORS: Record<ResolvedTheme, string> = { light: "#f6f1ea", dark: "#141922" };

let preference: ThemePreference = "system";
let started = false;
const subscribers = new Set<() => void>();

function systemPrefersDark(): boolean {
  return (
    typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches
  );
}

/** The stored preference; anything unreadable or unknown reads as "system". */
export function getThemePreference(): ThemePreference {
  try {
    const stored = persistentStore.getItem(THEME_STORAGE_KEY);
    return stored === "light" || stored === "dark" ? stored : "system";
  } catch {
    return "system";
  }
}

export function currentThemePreference(): ThemePreference {
  return preference;
}

export function resolvedTheme(): ResolvedTheme {
  if (preference !== "system") return preference;
  return systemPrefersDark() ? "dark" : "light";
}

function setMeta(name: string, content: string): void {
  document.querySelector(`meta[name="${name}"]`)?.setAttribute("content", content);
}

export function applyTheme(): void {
  const theme = resolvedTheme();
  const scheme = preference === "system" ? "light dark" : preference;
  const root = document.documentElement;
  root.dataset.theme = theme;
  root.style.colorScheme = scheme;
  setMeta("color-scheme", scheme);
  setMeta("theme-color", THEME_COLORS[theme]);
  for (const subscriber of subscribers) subscriber();
}

export function subscribeTheme(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

/** Follows the stored preference, the system setting and other windows' changes. */
export function startThemeController(): void {
  if (started) return;
  started = true;
  preference = getThemePreference();
  window.matchMedia?.(DARK_QUERY).addEventListener?.("change", applyTheme);
  window.addEventListener("storage", (event) => {
    if (event.key !== THEME_STORAGE_KEY && event.key !== null) return;
    preference = getThemePreference();
    applyTheme();
  });
  applyTheme();
}

/** Applies at once; the promise settles with the store's write. */
export function setThemePreference(next: ThemePreference): Promise<void> {
  preference = next;
  applyTheme();
  try {
    return next === "system"
      ? persistentStore.removeItem(THEME_STORAGE_KEY)
      : persistentStore.setItem(THEME_STORAGE_KEY, next);
  } catch (failure) {
    return Promise.reject(failure);
  }
}
