import { SUPPORTED_LOCALES, type LocaleCode } from "./locales";

export type Dictionary = { [name: string]: string | Dictionary };

// Every other language mirrors the Italian tree; a text it lacks falls back
// to Italian at lookup time, so its groups may leave texts out.
export type TextsOf<T> = { [K in keyof T]?: T[K] extends string ? string : TextsOf<T[K]> };

type TextModule = Record<string, Dictionary | undefined>;

// The shared texts, then each feature's own, found by their place:
// features/<area>/i18n/<language>.ts exporting a tree named after its language.
// Texts are data: the translator imports no feature code. The paths are
// relative so that a build rooted elsewhere (a test page) finds them too.
const TEXT_MODULES = import.meta.glob<TextModule>(["./texts/*.ts", "../../features/*/i18n/{it,en,de,fr,es}.ts"], {
  eager: true,
});

/** Where each text module stands and the language it is written in. */
export function textSources(): Array<{ path: string; language: LocaleCode; texts: Dictionary }> {
  const sources = [];
  for (const [path, module] of Object.entries(TEXT_MODULES)) {
    const language = path.split("/").pop()!.replace(/\.ts$/, "") as LocaleCode;
    const texts = module[language];
    if (!SUPPORTED_LOCALES.includes(language) || !texts)
      throw new Error(`${path} does not export the "${language}" texts`);
    sources.push({ path, language, texts });
  }
  return sources;
}

/** The base dictionary with a module's texts added, namespace by namespace. */
export function withNamespaceTexts(base: Dictionary, added: Dictionary): Dictionary {
  const merged: Dictionary = { ...base };
  for (const [name, texts] of Object.entries(added)) {
    const present = merged[name];
    merged[name] = typeof present === "object" && typeof texts === "object" ? { ...present, ...texts } : texts;
  }
  return merged;
}

function mergedDictionaries(): Record<LocaleCode, Dictionary> {
  const dictionaries = Object.fromEntries(SUPPORTED_LOCALES.map((language) => [language, {}])) as Record<
    LocaleCode,
    Dictionary
  >;
  for (const { language, texts } of textSources()) {
    dictionaries[language] = withNamespaceTexts(dictionaries[language], texts);
  }
  return dictionaries;
}

export const DICTIONARIES: Record<LocaleCode, Dictionary> = mergedDictionaries();
