import type { TextModules } from "../dictionaries";

// The Spanish texts, shared and every feature's: loaded once Spanish is chosen.
export const texts: TextModules = import.meta.glob(["../texts/es.ts", "../../../features/*/i18n/es.ts"], {
  eager: true,
});
