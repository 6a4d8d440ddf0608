import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  autonomy: {
    preparationChanged:
      "Anforderungen oder Regeln haben sich während der Vorbereitung geändert: Checkliste nicht übernommen.",
    preparationFailed: "Vorbereitung nicht abgeschlossen.",
    mcpCliRequired:
      "Richte eine CLI mit MCP-Unterstützung ein und schließe die Anmeldung unter Plinthwick Office › Anbieter ab.",
    modelUnavailable: "Das gewählte Modell ist in der lokalen CLI nicht verfügbar.",
    localCliRequired: "Öffne Plinthwick auf deinem Computer, um die lokale CLI zu nutzen.",
    invalidAnswer: "Die Antwort des Agenten ist kein gültiges JSON.",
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
