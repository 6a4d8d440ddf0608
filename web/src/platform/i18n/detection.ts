import { DEFAULT_LOCALE, HTML_LANG_CODES, isSupportedLocale, type LocaleCode } from "./locales";

export const LOCALE_STORAGE_KEY = "plinthwick.locale";
export const LOCALE_COOKIE = "plinthwick_locale";
const COOKIE_MAX_AGE_SECONDS = 3600 * 24 * 365;

function matchLocale(tag: string): LocaleCode | null {
  const normalised = tag.trim().toLowerCase().replace(/_/g, "-");
  if (isSupportedLocale(normalised)) return normalised;
  const primary = normalised.split("-")[0];
  return isSupportedLocale(primary) ? primary : null;
}

export function normalizeLocale(tag: string, fallback: LocaleCode = DEFAULT_LOCALE): LocaleCode {
  return matchLocale(tag) ?? fallback;
}

export function storedLocale(): LocaleCode | null {
  try {
    const value = window.localStorage.getItem(LOCALE_STORAGE_KEY);
    return value ? matchLocale(value) : null;
  } catch {
    return null;
  }
}

export function browserLocale(fallback: LocaleCode = DEFAULT_LOCALE): LocaleCode {
  if (typeof navigator === "undefined") return fallback;
  const candidates = [navigator.language, ...(navigator.languages ?? [])];
  for (const candidate of candidates) {
    if (typeof candidate !== "string") continue;
    const match = matchLocale(candidate);
    if (match) return match;
  }
  return fallback;
}

/** The given tag when supported, else the stored choice, else the browser's language, else Italian. */
export function resolveLocale(tag?: unknown): LocaleCode {
  if (typeof tag === "string") {
    const match = matchLocale(tag);
    if (match) return match;
  }
  return storedLocale() ?? browserLocale(DEFAULT_LOCALE);
}

/** Remembers the chosen language in the document, a cookie and local storage. */
export function persistLocale(locale: LocaleCode): void {
  if (typeof document !== "undefined") {
    document.documentElement.lang = HTML_LANG_CODES[locale];
    try {
      document.cookie = `${LOCALE_COOKIE}=${locale}; Path=/; Max-Age=${COOKIE_MAX_AGE_SECONDS}; SameSite=Lax`;
    } catch {
      // A page without cookie access still switches language.
    }
  }
  if (typeof window !== "undefined") {
    try {
      window.localStorage.setItem(LOCALE_STORAGE_KEY, locale);
    } catch {
      // Storage may be full or blocked; the running page keeps the language.
    }
  }
}
