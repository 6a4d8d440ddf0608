import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  workspace: {
    askAlreadyRunning: "{{name}} : une question Ask est déjà en cours.",
    taskAlreadyRunning: "{{name}} : cette tâche est déjà en cours d’exécution.",
    agentAlreadyWorking: "{{name}} : l’agent de ce projet travaille déjà.",
    agentErrorOn: "Erreur de l’agent sur {{name}}",
    workFinished: "{{project}} : le travail sur « {{task}} » est terminé.",
    resumedRunNeedsCheck:
      "{{project}} : l’exécution de « {{task}} » s’est terminée pendant que l’app était fermée et son travail n’a pas été enregistré. Vérifiez-la avant de l’approuver.",
  },
};
