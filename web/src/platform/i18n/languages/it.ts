import type { TextModules } from "../dictionaries";

// Every Italian text (those of the first view are in the first script already),
// loaded with the code that shows the others.
export const texts: TextModules = import.meta.glob(["../texts/it.ts", "../../../features/*/i18n/it.ts"], {
  eager: true,
});
