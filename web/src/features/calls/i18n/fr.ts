import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Caméra non disponible",
    videoCallMicMissing:
      "Micro non disponible. Branchez ou activez un micro pour participer à l’appel ; la caméra est facultative.",
    videoCallCaptureUnsupported:
      "L’accès au micro et à la caméra n’est pas pris en charge dans ce navigateur ou dans cette version de l’application de bureau.",
    videoCallCalling: "Appel en cours",
    videoCallIncoming: "Appel entrant",
    videoCallConnecting: "Connexion en cours",
    videoCallConnected: "En appel",
    videoCallEnding: "Fin de l’appel",
    videoCallEnded: "Appel terminé",
    videoCallFailed: "Échec de l’appel",
    videoCallBusy: "Occupé",
    videoCallRejected: "Appel refusé",
    videoCallTimeout: "Pas de réponse",
    videoCallConnectionFailed: "Impossible de connecter l’appel",
    videoCallUnstable: "Connexion instable",
    videoCallScreenDenied: "Impossible de partager l’écran",
    groupCallFull: "L’appel compte déjà 5 personnes",
    groupCallUnavailable: "Les appels de groupe ne sont pas encore disponibles dans cette application.",
    videoCallDesktopOnly: "Vous ne pouvez appeler que des personnes connectées depuis l’application de bureau.",
    videoCallShareScreen: "Partager l’écran",
    videoCallStopShare: "Arrêter le partage",
    nativeScreenPickerDescription: "Choisissez l’écran ou la fenêtre à partager.",
    nativeScreenDisplay: "Écran {{number}}",
    videoCallMicOff: "Couper le micro",
    videoCallMicOn: "Activer le micro",
    videoCallCameraOff: "Couper la caméra",
    videoCallCameraOn: "Activer la caméra",
    videoCallHangup: "Raccrocher",
    videoCallReject: "Refuser",
    videoCallAccept: "Accepter",
    videoCallMicMuted: "Micro coupé",
    videoCallSelf: "Votre vidéo",
    videoCallRemote: "Vidéo de {{name}}",
    videoCallSwitching: "Mise à jour de la connexion…",
    videoCallYou: "Vous",
    presentationQualityFailed:
      "Impossible d’appliquer la qualité choisie. Le partage continue avec la qualité précédente.",
    videoCallAudioOutputMissing:
      "Aucune sortie audio disponible : vous n’entendrez pas l’autre personne tant que vous ne brancherez pas de haut-parleurs ou un casque.",
    videoCallAddPerson: "Ajouter une personne",
    videoCallAddPersonTitle: "Ajouter à l’appel (max {{count}} personnes)",
    videoCallAddPersonEmpty: "Aucun collègue en ligne à ajouter",
    searchAria: "Rechercher des collègues",
    searchPlaceholder: "Rechercher par nom ou e-mail",
    statusOnline: "En ligne",
  },
};
