import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  desktop: {
    recheck: "Vérifier à nouveau",
    envCheckSlow: "La vérification de l’environnement est trop lente.",
    envCheckFailed: "Impossible de vérifier l’environnement",
    gitNotInstalled: "Git n’est pas installé.",
    gitInstallHint: "Installe Git pour utiliser les branches et worktrees des tâches.",
    chooseNode: "Choisis quel Node.js utiliser.",
  },
  users: {
    videoCallDevicesDenied: "Autorisation du micro ou de la caméra refusée",
    videoCallDevicesMissing: "Micro ou caméra indisponibles",
    videoCallDevicesUnreadable:
      "Impossible de démarrer le micro ou la caméra. Vérifiez qu’ils ne sont pas utilisés par d’autres applications et contrôlez les réglages du système.",
    videoCallConstraintsFailed: "La caméra ne prend pas en charge les réglages de capture demandés.",
    videoCallCaptureFailed:
      "Impossible de démarrer le micro ou la caméra. Réessayez après avoir vérifié les appareils et les autorisations.",
  },
};
