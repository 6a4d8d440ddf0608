import type { TextModules } from "../dictionaries";

// The English texts, shared and every feature's: loaded once English is chosen.
export const texts: TextModules = import.meta.glob(["../texts/en.ts", "../../../features/*/i18n/en.ts"], {
  eager: true,
});
