// Texts of project plans: statuses, progress kinds and reasons.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  projectPlan: {
    draft: "Borrador",
    approved: "Aprobado",
    active: "En curso",
    ready: "Listo para el merge final",
    completed: "Completado",
    suspended: "Suspendido · pendiente de aprobación",
    repairTask: "Tarea correctiva",
    progress_completed: "Completado",
    progress_active: "En curso",
    progress_review: "En verificación",
    progress_attention: "Requiere intervención",
    progress_pending: "Por iniciar",
    reason_approval: "Se requiere tu aprobación de la tarea.",
    reason_approval_other: "Pendiente de la aprobación de un compañero.",
    reason_migration: "Aplica o confirma las migraciones indicadas por el tester.",
    reason_drift: "Revisa los requisitos modificados o los requisitos previos de esta tarea.",
    reason_unavailable: "Tarea archivada o no disponible.",
    reason_blocked: "Abre la tarea para revisar y resolver el bloqueo.",
    actionFailed: "La operación sobre el plan no se completó.",
  },
};
