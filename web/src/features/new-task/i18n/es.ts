import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of the new task dialog and its draft review.
export const es: TextsOf<typeof it> = {
  tasks: {
    newActivity: "Nueva tarea",
    advanced: "Avanzado",
    taskTitle: "Título",
    namePlaceholder: "Nombre de la tarea",
    chooseProject: "Elige un proyecto",
    uploadAttachment: "Subir adjunto",
    attachmentsHint: "Arrastra o pega aquí imágenes y documentos.",
  },
  taskApproval: {
    runReview: "Ejecutar prerrevisión IA",
    rerunReview: "Repetir prerrevisión IA",
    stale: "Borrador o revisor modificados: pulsa Revisar para actualizar la opinión antes de crear la tarea.",
    review: "Revisar",
    reviewing: "Prerrevisión en curso…",
    needTitle: "Escribe un título.",
    failed: "La prerrevisión falló. Inténtalo de nuevo: la tarea no se creó.",
    missingProject: "Elige un proyecto para ejecutar la prerrevisión IA antes de crear la tarea.",
    contextUnavailable:
      "No puedes prerrevisar borradores de este proyecto. Comprueba tus permisos o inténtalo de nuevo.",
    loading: "Cargando prerrevisión…",
    asyncInstructions:
      "La tarea necesita aprobación: se crea enseguida y la prerrevisión IA continúa en segundo plano.",
    draftInstructions: "El proyecto pide una prerrevisión IA del borrador antes de crear la tarea.",
    optionalInstructions: "La prerrevisión IA es opcional. Puedes pedirla antes de crear la tarea.",
    draftIncomplete: "Completa la descripción y el checklist de revisores antes de la prerrevisión.",
    draftComplete: "El borrador está completo para la prerrevisión.",
    unavailable:
      "La prerrevisión IA requerida solo se ejecuta en la app de escritorio con la carpeta del proyecto vinculada.",
    aiLocalOnly: "La opinión IA solo se genera en la app de escritorio con la carpeta del proyecto vinculada.",
    aiLoadingAgents: "Cargando agentes…",
    chooseReviewer: "Elige un revisor IA entre los agentes de la cuenta.",
    noAgents: "No hay ningún agente disponible para la prerrevisión.",
    draftReviewer: "Revisor IA del borrador",
  },
};
