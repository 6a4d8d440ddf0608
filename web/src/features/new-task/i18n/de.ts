import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of the new task dialog and its draft review.
export const de: TextsOf<typeof it> = {
  tasks: {
    newActivity: "Neue Aufgabe",
    advanced: "Erweitert",
    taskTitle: "Titel",
    namePlaceholder: "Name der Aufgabe",
    chooseProject: "Projekt wählen",
    uploadAttachment: "Anhang hochladen",
    attachmentsHint: "Bilder und Dokumente hier ablegen oder einfügen.",
  },
  taskApproval: {
    runReview: "KI-Vorprüfung ausführen",
    rerunReview: "KI-Vorprüfung wiederholen",
    stale:
      "Entwurf oder Prüfer geändert: Drücke Prüfen, um die Bewertung vor dem Anlegen der Aufgabe zu aktualisieren.",
    review: "Prüfen",
    reviewing: "Vorprüfung läuft…",
    needTitle: "Gib einen Titel ein.",
    failed: "Vorprüfung fehlgeschlagen. Versuche es erneut: Die Aufgabe wurde nicht erstellt.",
    missingProject: "Wähle ein Projekt, um vor dem Erstellen die KI-Vorprüfung auszuführen.",
    contextUnavailable:
      "Du kannst für dieses Projekt keine Entwürfe vorprüfen. Prüfe deine Berechtigungen oder versuche es erneut.",
    loading: "Vorprüfung wird geladen…",
    asyncInstructions:
      "Die Aufgabe braucht eine Freigabe: Sie wird sofort erstellt, die KI-Vorprüfung läuft im Hintergrund weiter.",
    draftInstructions: "Das Projekt verlangt eine KI-Vorprüfung des Entwurfs, bevor die Aufgabe entsteht.",
    optionalInstructions: "Die KI-Vorprüfung ist freiwillig. Du kannst sie vor dem Erstellen anfordern.",
    draftIncomplete: "Vervollständige Beschreibung und Prüfliste vor der Vorprüfung.",
    draftComplete: "Der Entwurf ist für die Vorprüfung vollständig.",
    unavailable: "Die verlangte KI-Vorprüfung läuft nur in der Desktop-App mit verknüpftem Projektordner.",
    aiLocalOnly: "Die KI-Einschätzung entsteht nur in der Desktop-App mit verknüpftem Projektordner.",
    aiLoadingAgents: "Agenten werden geladen…",
    chooseReviewer: "Wähle einen KI-Prüfer unter den Agenten des Kontos.",
    noAgents: "Kein Agent für die Vorprüfung verfügbar.",
    draftReviewer: "KI-Prüfer des Entwurfs",
  },
};
