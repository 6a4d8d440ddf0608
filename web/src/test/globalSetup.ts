import type { TestProject } from "vitest/node";
import { DICTIONARIES, loadLanguage, type Dictionary } from "@/platform/i18n/dictionaries";
import { SUPPORTED_LOCALES, type LocaleCode } from "@/platform/i18n/locales";

declare module "vitest" {
  export interface ProvidedContext {
    dictionaries: Record<LocaleCode, Dictionary>;
  }
}

// Every language's texts, read once for the whole run and handed to each test
// file, which would otherwise import the 340 text modules again.
export default async function loadEveryLanguage(project: TestProject) {
  const loadedAll = await Promise.all(SUPPORTED_LOCALES.map(loadLanguage));
  if (!loadedAll.every(Boolean)) throw new Error("the texts of a language did not load");
  project.provide("dictionaries", DICTIONARIES);
}
