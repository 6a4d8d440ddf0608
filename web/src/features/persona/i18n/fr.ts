import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  tobbin: {
    chatUnavailable: "La discussion avec Tobbin n'est pas encore disponible.",
    talk: "Parler à Tobbin",
    unread: "Nouvelles à lire",
    desktopHint: "Fais-moi glisser, lance-moi ou double-clique pour parler",
    petThanks: "Merci, c'est adorable !",
  },
  workspace: { working: "Au travail", workingOn: "Au travail sur {{project}}", waitingTask: "En attente d'une tâche" },
};
