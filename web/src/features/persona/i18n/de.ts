import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  tobbin: {
    ask: "Frag Tobbin",
    colleague: "Dein Bürokollege",
    closePanel: "Tobbin schließen",
    backgroundReply: "Eine laufende Antwort geht im Hintergrund weiter",
    emptyHistory: "Frag mich etwas zur Arbeit im Büro.",
    thinking: "Tobbin bereitet die Antwort vor…",
    askPlaceholder: "Schreib Tobbin eine Frage",
    stopReply: "Antwort anhalten",
    sendQuestion: "Frage senden",
    desktopChatRequired: "Der Chat mit Tobbin ist in der Desktop-Anwendung verfügbar.",
    noModel: "Kein Standardmodell auf diesem Computer: wähle eines in den Agenteneinstellungen.",
    emptyAnswer: "Tobbin hat nicht geantwortet.",
    chatUnavailable: "Der Chat mit Tobbin ist noch nicht verfügbar.",
    talk: "Mit Tobbin sprechen",
    unread: "Ungelesene Neuigkeiten",
    desktopHint: "Zieh mich, wirf mich oder doppelklicke zum Sprechen",
    petThanks: "Danke, das ist schön!",
  },
  workspace: {
    working: "Bei der Arbeit",
    workingOn: "Arbeitet an {{project}}",
    waitingTask: "Wartet auf eine Aufgabe",
  },
};
