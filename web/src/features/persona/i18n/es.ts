import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  tobbin: {
    chatUnavailable: "El chat con Tobbin aún no está disponible.",
    talk: "Hablar con Tobbin",
    unread: "Novedades por leer",
    desktopHint: "Arrástrame, lánzame o haz doble clic para hablar",
    petThanks: "¡Gracias, qué bonito!",
  },
  workspace: { working: "Trabajando", workingOn: "Trabajando en {{project}}", waitingTask: "Esperando una tarea" },
};
