import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  agentRequest: {
    serverTitle: "Demande de {{server}}",
    title: "Confirmer la demande de l’agent",
    description: "L’exécution attend ta réponse pour continuer.",
    unsupported:
      "Cette demande nécessite une vérification ou un formulaire pas encore pris en charge. Tu peux la refuser ou l’annuler.",
    decline: "Refuser",
    accept: "Approuver",
    choose: "Choisis une réponse",
  },
};
