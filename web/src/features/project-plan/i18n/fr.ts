// Texts of project plans: statuses, progress kinds and reasons.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  projectPlan: {
    draft: "Brouillon",
    approved: "Approuvé",
    active: "En cours",
    ready: "Prêt pour le merge final",
    completed: "Terminé",
    suspended: "Suspendu · en attente d’approbation",
    repairTask: "Tâche corrective",
    progress_completed: "Terminé",
    progress_active: "En cours",
    progress_review: "En vérification",
    progress_attention: "Intervention requise",
    progress_pending: "À démarrer",
    reason_approval: "Ton approbation de la tâche est requise.",
    reason_approval_other: "En attente de l’approbation d’un collègue.",
    reason_migration: "Applique ou confirme les migrations indiquées par le testeur.",
    reason_drift: "Revois les exigences modifiées ou les prérequis de cette tâche.",
    reason_unavailable: "Tâche archivée ou indisponible.",
    reason_blocked: "Ouvre la tâche pour vérifier et lever le blocage.",
    actionFailed: "L’opération sur le plan n’a pas abouti.",
  },
};
