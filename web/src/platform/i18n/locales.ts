import { de, enUS, es, fr, it, type Locale } from "date-fns/locale";

export const SUPPORTED_LOCALES = ["it", "en", "de", "fr", "es"] as const;
export type LocaleCode = (typeof SUPPORTED_LOCALES)[number];
export const DEFAULT_LOCALE: LocaleCode = "it";

export const LOCALE_NAMES: Record<LocaleCode, string> = {
  it: "Italiano",
  en: "English",
  de: "Deutsch",
  fr: "Français",
  es: "Español",
};

export const HTML_LANG_CODES: Record<LocaleCode, string> = { it: "it", en: "en", de: "de", fr: "fr", es: "es" };

export const LOCALE_TAGS: Record<LocaleCode, string> = {
  it: "it-IT",
  en: "en-US",
  de: "de-DE",
  fr: "fr-FR",
  es: "es-ES",
};

export const DATE_LOCALES: Record<LocaleCode, Locale> = { it, en: enUS, de, fr, es };

export function isSupportedLocale(value: unknown): value is LocaleCode {
  return typeof value === "string" && (SUPPORTED_LOCALES as readonly string[]).includes(value);
}
