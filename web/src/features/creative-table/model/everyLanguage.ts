import { de } from "../i18n/de";
import { en } from "../i18n/en";
import { es } from "../i18n/es";
import { fr } from "../i18n/fr";
import { it } from "../i18n/it";

type Texts = (typeof it)["creativeTable"];

/**
 * One text of the table in each of the five languages: a message written by
 * someone in another language is still recognised by its fixed words.
 */
export function inEveryLanguage(pick: (texts: Partial<Texts> | undefined) => string | undefined): string[] {
  return [it, en, de, fr, es].flatMap((texts) => pick(texts.creativeTable as Partial<Texts> | undefined) ?? []);
}

/** The fixed words of a text before its first placeholder. */
export const fixedStart = (template: string) => template.split("{{")[0];
