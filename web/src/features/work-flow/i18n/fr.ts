import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  workFlow: {
    kind: { task: "Tâche", message: "Message", request: "Demande", approval: "À approuver", complete: "Terminé" },
    tobbin: "Tobbin",
    project: "Projet",
    card: "{{kind}} pour {{name}}",
  },
};
