import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  desktop: {
    recheck: "Volver a comprobar",
    envCheckSlow: "La comprobación del entorno es demasiado lenta.",
    envCheckFailed: "No se pudo comprobar el entorno",
    gitNotInstalled: "Git no está instalado.",
    gitInstallHint: "Instala Git para usar ramas y worktrees de las tareas.",
    chooseNode: "Elige qué Node.js usar.",
  },
};
