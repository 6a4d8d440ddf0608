import type { TextModules } from "../dictionaries";

// The German texts, shared and every feature's: loaded once German is chosen.
export const texts: TextModules = import.meta.glob(["../texts/de.ts", "../../../features/*/i18n/de.ts"], {
  eager: true,
});
