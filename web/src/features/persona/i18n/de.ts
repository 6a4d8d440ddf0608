import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  tobbin: {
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
