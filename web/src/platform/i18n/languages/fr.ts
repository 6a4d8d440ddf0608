import type { TextModules } from "../dictionaries";

// The French texts, shared and every feature's: loaded once French is chosen.
export const texts: TextModules = import.meta.glob(["../texts/fr.ts", "../../../features/*/i18n/fr.ts"], {
  eager: true,
});
