import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  profile: {
    officeStyle: "Style du bureau",
    officeStyleGrid: "Grille",
    officeStyleIsometric: "Isométrique",
    officeLoadFailed: "Impossible de charger le style du bureau.",
    officeSaveFailed: "Impossible d'enregistrer le style. Le choix précédent reste actif.",
  },
};
