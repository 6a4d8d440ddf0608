import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  runners: {
    registerFailed: "No se pudo registrar el equipo",
    releaseFailed: "No se pudo desconectar el equipo",
    pinFailed: "No se pudo recordar el equipo",
    loadOwnFailed: "No se pudieron leer los equipos activos",
    loadSharedFailed: "No se pudieron leer los equipos compartidos",
  },
  agentModels: {
    yourComputer: "Tu ordenador",
  },
};
