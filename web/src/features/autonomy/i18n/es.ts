import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  autonomy: {
    unavailable: "Las acciones autónomas no están disponibles.",
    noErrorDetails: "Error sin detalles.",
    phaseNotCompleted: " no completada.",
    errorPrefix: "Error: ",
    workerNotAvailable: "Trabajo autónomo aún no disponible: {{name}}",
    planLeaseLost: "Se perdió la asignación del plan.",
    preparationLeaseLost: "Se perdió la asignación de la preparación.",
    taskLeaseLost: "Se perdió la asignación de la tarea.",
    reviewLeaseLost: "Se perdió la asignación de la verificación.",
    learningLeaseLost: "Se perdió la asignación de la memoria.",
    officeJobLost: "El trabajo ya no está activo.",
  },
};
