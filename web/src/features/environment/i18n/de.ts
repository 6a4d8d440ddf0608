import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  desktop: {
    recheck: "Erneut prüfen",
    envCheckSlow: "Die Umgebungsprüfung ist zu langsam.",
    envCheckFailed: "Die Umgebung konnte nicht geprüft werden",
    gitNotInstalled: "Git ist nicht installiert.",
    gitInstallHint: "Installiere Git, um Branches und Worktrees der Aufgaben zu nutzen.",
    chooseNode: "Wähle, welches Node.js verwendet wird.",
  },
};
