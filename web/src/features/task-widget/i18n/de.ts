import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  widget: {
    title: "Letzte Aufgaben",
    runningFor: "Läuft seit {{elapsed}}",
    empty: "Keine letzten Aufgaben",
    emptyBody: "Hier erscheinen Aufgaben mit einem Agenten und die, die du erstellt hast.",
    edit: "Schnell bearbeiten",
    editTitle: "Details",
    tabDetails: "Detail",
    back: "Zurück",
    statusRunningHint: "Die Aufgabe läuft: Wenn du den Status änderst, wird sie gestoppt.",
    agent: "Agent",
    noAgent: "Kein Agent",
    parent: "Übergeordnete Aufgabe",
    noParent: "Keine übergeordnete Aufgabe",
    name: "Name",
    description: "Beschreibung",
    status: "Status",
    startDate: "Beginn",
    endDate: "Ende",
    saved: "Aufgabe aktualisiert",
    saveFailed: "Die Aufgabe konnte nicht aktualisiert werden",
    stopRequested: "Stopp gesendet: Die Aufgabe hält in wenigen Augenblicken an.",
    actionFailed: "Aktion fehlgeschlagen",
    accountUnavailable: "Das Konto der Persona ist im Hauptfenster nicht verfügbar.",
    relayTimeout:
      "Das Hauptfenster hat nicht innerhalb von 30 Sekunden geantwortet: Die Aktion wurde nicht ausgeführt.",
    runBranch: "Branch der Aufgabe starten",
    tryHere: "Auf diesem Computer testen",
    stopTask: "Aufgabe stoppen",
    loadFailed: "Die letzten Aufgaben konnten nicht geladen werden",
  },
};
