import { languageOfTextModule, type Dictionary } from "./dictionaries";

// Every text module of every language at once: for checks over all the
// texts, never for a page, which loads one language.
const ALL_TEXT_MODULES = import.meta.glob<Record<string, Dictionary | undefined>>(
  ["./texts/*.ts", "../../features/*/i18n/{it,en,de,fr,es}.ts"],
  { eager: true },
);

/** Where each text module stands, the language it is written in and its texts. */
export function allTextSources(): Array<{ path: string } & ReturnType<typeof languageOfTextModule>> {
  return Object.entries(ALL_TEXT_MODULES).map(([path, module]) => ({ path, ...languageOfTextModule(path, module) }));
}
