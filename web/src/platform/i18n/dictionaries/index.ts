import type { LocaleCode } from "@/platform/i18n/locales";
import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
import { fr } from "./fr";
import { it } from "./it";
import type { Dictionary } from "./shape";

export type { Dictionary } from "./shape";

export const DICTIONARIES: Record<LocaleCode, Dictionary> = {
  it,
  en: en as Dictionary,
  de: de as Dictionary,
  fr: fr as Dictionary,
  es: es as Dictionary,
};
