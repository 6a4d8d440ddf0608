import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  autonomy: {
    preparationChanged: "Requisitos o reglas cambiados durante la preparación: checklist no aplicada.",
    preparationFailed: "Preparación no completada.",
    mcpCliRequired: "Configura una CLI compatible con MCP y completa el acceso en Plinthwick Office › Proveedores.",
    modelUnavailable: "El modelo seleccionado no está disponible en la CLI local.",
    localCliRequired: "Abre Plinthwick en tu ordenador para usar la CLI local.",
    invalidAnswer: "La respuesta del agente no es un JSON válido.",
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
