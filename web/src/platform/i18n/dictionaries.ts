import { DEFAULT_LOCALE, SUPPORTED_LOCALES, type LocaleCode } from "./locales";

export type Dictionary = { [name: string]: string | Dictionary };

// Every other language mirrors the Italian tree; a text it lacks falls back
// to Italian at lookup time, so its groups may leave texts out.
export type TextsOf<T> = { [K in keyof T]?: T[K] extends string ? string : TextsOf<T[K]> };

/** A language's text modules by their place, each exporting a tree named after its language. */
export type TextModules = Record<string, Record<string, Dictionary | undefined>>;

// The shared texts, then each feature's own, found by their place:
// features/<area>/i18n/<language>.ts exporting a tree named after its language.
// Texts are data: the translator imports no feature code. The paths are
// relative so that a build rooted elsewhere (a test page) finds them too.
//
// The first script holds the Italian texts its own first view shows (the
// shared ones and those of the features the first script runs: sign-in,
// theme, toasts, the desktop environment, tasks and the agents' runs), and the
// agents' texts of every language: a stored agent message carries its token
// line in the language of whoever ran it, and reading it back knows every
// language's. The rest of Italian, every text's fallback, comes with the code
// that shows it: the workspace, the background hosts and the other windows'
// roots load it beside their code (`loadPageTexts`). Each other language's
// texts load when that language is chosen, or beside the root's code when a
// window opens in it.
const FIRST_TEXTS = import.meta.glob<Record<string, Dictionary | undefined>>(
  [
    "./texts/it.ts",
    "../../features/{agent-runtime,agents,auth,environment,tasks,theme,toasts}/i18n/it.ts",
    "../../features/agents/i18n/{en,de,fr,es}.ts",
  ],
  { eager: true },
);

const LANGUAGE_TEXTS: Record<LocaleCode, () => Promise<{ texts: TextModules }>> = {
  it: () => import("./languages/it"),
  en: () => import("./languages/en"),
  de: () => import("./languages/de"),
  fr: () => import("./languages/fr"),
  es: () => import("./languages/es"),
};

/** The language a text module at `path` is written in, checked against what it exports. */
export function languageOfTextModule(path: string, module: Record<string, Dictionary | undefined>) {
  const language = path.split("/").pop()!.replace(/\.ts$/, "") as LocaleCode;
  const texts = module[language];
  if (!SUPPORTED_LOCALES.includes(language) || !texts)
    throw new Error(`${path} does not export the "${language}" texts`);
  return { language, texts };
}

/** The base dictionary with a module's texts added; namespaces that several modules share are merged at every depth. */
export function withNamespaceTexts(base: Dictionary, added: Dictionary): Dictionary {
  const merged: Dictionary = { ...base };
  for (const [name, texts] of Object.entries(added)) {
    const present = merged[name];
    merged[name] =
      typeof present === "object" && typeof texts === "object"
        ? withNamespaceTexts(present as Dictionary, texts as Dictionary)
        : texts;
  }
  return merged;
}

function addTexts(dictionaries: Record<LocaleCode, Dictionary>, modules: TextModules): void {
  for (const [path, module] of Object.entries(modules)) {
    const { language, texts } = languageOfTextModule(path, module);
    dictionaries[language] = withNamespaceTexts(dictionaries[language], texts);
  }
}

function firstDictionaries(): Record<LocaleCode, Dictionary> {
  const dictionaries = Object.fromEntries(SUPPORTED_LOCALES.map((language) => [language, {}])) as Record<
    LocaleCode,
    Dictionary
  >;
  addTexts(dictionaries, FIRST_TEXTS);
  return dictionaries;
}

/** The texts of each language loaded so far. */
export const DICTIONARIES: Record<LocaleCode, Dictionary> = firstDictionaries();

const loaded = new Map<LocaleCode, Promise<boolean>>();
const ready = new Set<LocaleCode>();

/** Whether all of a language's texts are in. */
export function isLanguageLoaded(language: LocaleCode): boolean {
  return ready.has(language);
}

/**
 * Loads a language's texts once; true when they are in. A failed load answers
 * false and is tried again next time: the language's texts fall back to
 * Italian meanwhile.
 */
export function loadLanguage(language: LocaleCode): Promise<boolean> {
  const known = loaded.get(language);
  if (known) return known;
  const loading = LANGUAGE_TEXTS[language]()
    .then(({ texts }) => {
      addTexts(DICTIONARIES, texts);
      ready.add(language);
      return true;
    })
    .catch(() => {
      loaded.delete(language);
      return false;
    });
  loaded.set(language, loading);
  return loading;
}

/** Adds a language's whole dictionary, read elsewhere, and counts the language as loaded. */
export function addLanguageDictionary(language: LocaleCode, dictionary: Dictionary): void {
  DICTIONARIES[language] = withNamespaceTexts(DICTIONARIES[language], dictionary);
  ready.add(language);
  loaded.set(language, Promise.resolve(true));
}

/** What a window's first view needs of a language: Italian's are in the first script, another language loads whole. */
export function loadFirstViewTexts(language: LocaleCode): Promise<boolean> {
  return language === DEFAULT_LOCALE ? Promise.resolve(true) : loadLanguage(language);
}

/** Every text a page in `language` may show: the language's own and Italian, its fallback; true when both are in. */
export async function loadPageTexts(language: LocaleCode): Promise<boolean> {
  const [fallback, own] = await Promise.all([loadLanguage(DEFAULT_LOCALE), loadLanguage(language)]);
  return fallback && own;
}
