import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of prototype documents: refusals and failures of storing, loading and checking them.
export const fr: TextsOf<typeof it> = {
  creativeTable: {
    prototype: {
      invalidDocument:
        "Le prototype doit être un document HTML autonome de 5 Mo maximum, avec scripts et styles intégrés et images incorporées.",
      runtimeFailed:
        "Le prototype contient des erreurs JavaScript ou ne termine pas son chargement. La version précédente reste disponible.",
      missingImage: "Le prototype fait référence à une image qui n’a pas été générée.",
      uploadFailed: "Impossible de partager le prototype.",
      loadFailed: "Prototype inaccessible. Réessayez ou vérifiez vos autorisations.",
      taskVersionRequired: "Choisissez une version pour chaque prototype lié à la tâche.",
    },
    text: {
      unableToPrepareTheImageForAgents: "Impossible de préparer l’image pour les agents.",
    },
  },
};
