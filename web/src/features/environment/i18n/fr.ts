import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  desktop: {
    recheck: "Vérifier à nouveau",
    envCheckSlow: "La vérification de l’environnement est trop lente.",
    envCheckFailed: "Impossible de vérifier l’environnement",
    gitNotInstalled: "Git n’est pas installé.",
    gitInstallHint: "Installe Git pour utiliser les branches et worktrees des tâches.",
    chooseNode: "Choisis quel Node.js utiliser.",
  },
};
