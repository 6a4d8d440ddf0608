import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  autonomy: {
    unavailable: "Autonome Aktionen sind nicht verfügbar.",
    noErrorDetails: "Fehler ohne Details.",
    phaseNotCompleted: " nicht abgeschlossen.",
    errorPrefix: "Fehler: ",
    workerNotAvailable: "Autonome Arbeit noch nicht verfügbar: {{name}}",
    planLeaseLost: "Die Übernahme des Plans ging verloren.",
    preparationLeaseLost: "Die Übernahme der Vorbereitung ging verloren.",
    taskLeaseLost: "Die Übernahme der Aufgabe ging verloren.",
    reviewLeaseLost: "Die Übernahme der Prüfung ging verloren.",
    learningLeaseLost: "Die Übernahme des Gedächtnisses ging verloren.",
    officeJobLost: "Der Auftrag ist nicht mehr aktiv.",
  },
};
