import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  tobbin: {
    ask: "Pregunta a Tobbin",
    colleague: "Tu compañero de oficina",
    closePanel: "Cerrar Tobbin",
    backgroundReply: "Una respuesta en curso sigue en segundo plano",
    emptyHistory: "Pregúntame algo sobre el trabajo de la oficina.",
    thinking: "Tobbin está preparando la respuesta…",
    askPlaceholder: "Escribe una pregunta a Tobbin",
    stopReply: "Detener la respuesta",
    sendQuestion: "Enviar la pregunta",
    desktopChatRequired: "El chat con Tobbin está disponible en la aplicación de escritorio.",
    noModel: "No hay un modelo predeterminado en este ordenador: elige uno en los ajustes de los agentes.",
    emptyAnswer: "Tobbin no ha respondido.",
    chatUnavailable: "El chat con Tobbin aún no está disponible.",
    talk: "Hablar con Tobbin",
    unread: "Novedades por leer",
    desktopHint: "Arrástrame, lánzame o haz doble clic para hablar",
    petThanks: "¡Gracias, qué bonito!",
  },
  workspace: { working: "Trabajando", workingOn: "Trabajando en {{project}}", waitingTask: "Esperando una tarea" },
};
