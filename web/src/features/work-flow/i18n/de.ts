import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  workFlow: {
    kind: {
      task: "Aufgabe",
      message: "Nachricht",
      request: "Anfrage",
      approval: "Zu genehmigen",
      complete: "Erledigt",
    },
    tobbin: "Tobbin",
    project: "Projekt",
    card: "{{kind}} für {{name}}",
  },
};
