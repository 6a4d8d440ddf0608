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
    noExecutor: "Keine zugewiesene ausführende Instanz verfügbar.",
    invalidAssignment: "Tobbin hat einen nicht zugewiesenen Agenten oder den Tester gewählt, oder der Auftrag fehlt.",
    executorNotDone:
      "Der Ausführende hat die Aufgabe nicht abgeschlossen. Der Versuch wird nicht wiederholt, ohne das Ergebnis zu prüfen.",
    orchestrationFailed: "Koordination der Aufgabe nicht abgeschlossen.",
    assignmentHeading: "Auftrag von Tobbin:",
    humanDecisions: "Menschliche Entscheidungen, die auf das Ergebnis anzuwenden sind (chronologisch):",
    localFolderRequired: "Lege den lokalen Ordner des Projekts fest, bevor Agenten selbstständig arbeiten.",
    taskUnavailable: "Die Aufgabe ist nicht mehr zugänglich.",
    checklistRequired: "Autopilot muss die Checkliste vorbereiten, bevor die Agenten starten.",
    testerRequired: "Autopilot muss die Vorbereitung abschließen und den Tester verknüpfen, bevor die Agenten starten.",
    chooseExecutor: "Wähle den der Aufgabe zugewiesenen Ausführenden.",
    dependencyRefMissing: "Git-Referenz der Abhängigkeit nicht verfügbar: {{ref}}",
    actionDone: "Die Ausführung der Agenten ist beendet. Das Ergebnis folgt dem Prüfablauf des Projekts.",
    actionNotDone:
      "Ausführung nicht abgeschlossen. Prüfe Konfiguration, Fragen und Ergebnisse in der Aufgabe, bevor du fortfährst.",
    actionInterrupted: "Ausführung unterbrochen.",
    autonomousPhase: "Selbstständige Ausführung der Aufgabe",
  },
};
