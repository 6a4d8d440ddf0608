// Texts of the projects store.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  projects: {
    notAuthenticated: "Utilisateur non connecté",
    emptyAnswer: "Réponse vide du serveur",
  },
  errors: {
    noActiveAccount: "Aucun compte actif",
  },
};
