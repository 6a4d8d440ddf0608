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
  users: {
    videoCallDevicesDenied: "Permiso de micrófono o cámara denegado",
    videoCallDevicesMissing: "Micrófono o cámara no disponibles",
    videoCallDevicesUnreadable:
      "No se pueden iniciar el micrófono o la cámara. Comprueba que no los esté usando otra aplicación y revisa los ajustes del sistema.",
    videoCallConstraintsFailed: "La cámara no admite los ajustes de captura solicitados.",
    videoCallCaptureFailed:
      "No se pudieron iniciar el micrófono o la cámara. Inténtalo de nuevo tras comprobar los dispositivos y los permisos.",
  },
};
