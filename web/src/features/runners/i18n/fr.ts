import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  runners: {
    registerFailed: "Impossible d’enregistrer l’ordinateur",
    releaseFailed: "Impossible de déconnecter l’ordinateur",
    pinFailed: "Impossible de mémoriser l’ordinateur",
    loadOwnFailed: "Impossible de lire les ordinateurs actifs",
    loadSharedFailed: "Impossible de lire les ordinateurs partagés",
  },
  agentModels: {
    yourComputer: "Ton ordinateur",
  },
};
