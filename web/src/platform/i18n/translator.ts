import { DICTIONARIES, type Dictionary } from "./dictionaries";
import { DATE_LOCALES, DEFAULT_LOCALE, isSupportedLocale, type LocaleCode } from "./locales";

export type TranslationParams = Record<string, unknown>;

let currentLocale: LocaleCode = DEFAULT_LOCALE;

export function getCurrentLocale(): LocaleCode {
  return currentLocale;
}

/** Replaces the language `translate` speaks; stores nothing and re-renders nothing. */
export function setCurrentLocale(locale: LocaleCode): void {
  currentLocale = locale;
}

/** The text at a dotted key, or undefined when the key is missing or names a group. */
export function lookupText(dictionary: Dictionary, key: string): string | undefined {
  let node: string | Dictionary | undefined = dictionary;
  for (const name of key.split(".")) {
    if (node === undefined || typeof node === "string") return undefined;
    node = Object.hasOwn(node, name) ? node[name] : undefined;
  }
  return typeof node === "string" ? node : undefined;
}

const PLACEHOLDER = /\{\{(\w+)\}\}/g;

export function fillPlaceholders(text: string, params?: TranslationParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (_, name: string) => {
    const value = params[name];
    return value === undefined || value === null ? "" : String(value);
  });
}

/** The text in `locale`, else in Italian, else the key itself. */
export function translateFor(locale: string, key: string, params?: TranslationParams): string {
  const language = isSupportedLocale(locale) ? locale : DEFAULT_LOCALE;
  const text =
    lookupText(DICTIONARIES[language], key) ??
    (language === DEFAULT_LOCALE ? undefined : lookupText(DICTIONARIES[DEFAULT_LOCALE], key)) ??
    key;
  return fillPlaceholders(text, params);
}

/** The text in the current language; usable outside components. */
export function translate(key: string, params?: TranslationParams): string {
  return translateFor(currentLocale, key, params);
}

export function getDateLocale(locale: LocaleCode = currentLocale) {
  return DATE_LOCALES[locale];
}
