const JOINS_DIRECTLY = /^[.,;:!?…]/;

/** The text with a dictated piece added: directly after whitespace or before punctuation, else after one space. */
export function joinDictated(base: string, addition: string): string {
  if (!addition) return base;
  if (!base) return addition;
  if (/\s$/.test(base) || JOINS_DIRECTLY.test(addition)) return base + addition;
  return `${base} ${addition}`;
}

/** The recogniser's locale for the interface language. */
export const DICTATION_LOCALES: Readonly<Record<string, string>> = {
  it: "it-IT",
  en: "en-US",
  de: "de-DE",
  fr: "fr-FR",
  es: "es-ES",
};
