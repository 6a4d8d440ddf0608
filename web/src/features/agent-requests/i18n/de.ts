import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  agentRequest: {
    serverTitle: "Anfrage von {{server}}",
    title: "Anfrage des Agenten bestätigen",
    description: "Der Lauf wartet auf deine Antwort, um fortzufahren.",
    unsupported:
      "Diese Anfrage braucht eine Prüfung oder ein Formular, das noch nicht unterstützt wird. Du kannst sie ablehnen oder abbrechen.",
    decline: "Ablehnen",
    accept: "Genehmigen",
    choose: "Antwort wählen",
  },
};
