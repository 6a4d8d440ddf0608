// Texts of the projects store.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  projects: {
    notAuthenticated: "Benutzer nicht angemeldet",
    emptyAnswer: "Leere Antwort vom Server",
  },
  errors: {
    noActiveAccount: "Kein aktives Konto",
  },
};
