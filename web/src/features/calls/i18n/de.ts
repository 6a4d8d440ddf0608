import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Kamera nicht verfügbar",
    videoCallMicMissing:
      "Mikrofon nicht verfügbar. Schließe ein Mikrofon an oder aktiviere es, um am Anruf teilzunehmen; die Kamera ist optional.",
    videoCallCaptureUnsupported:
      "Der Zugriff auf Mikrofon und Kamera wird in diesem Browser oder in dieser Version der Desktop-App nicht unterstützt.",
    videoCallCalling: "Anruf läuft",
    videoCallIncoming: "Eingehender Anruf",
    videoCallConnecting: "Verbindung wird hergestellt",
    videoCallConnected: "Im Anruf",
    videoCallEnding: "Anruf wird beendet",
    videoCallEnded: "Anruf beendet",
    videoCallFailed: "Anruf fehlgeschlagen",
    videoCallBusy: "Besetzt",
    videoCallRejected: "Anruf abgelehnt",
    videoCallTimeout: "Keine Antwort",
    videoCallConnectionFailed: "Der Anruf konnte nicht verbunden werden",
    videoCallUnstable: "Instabile Verbindung",
    videoCallScreenDenied: "Der Bildschirm konnte nicht geteilt werden",
    groupCallFull: "Der Anruf hat bereits 5 Personen",
    groupCallUnavailable: "Gruppenanrufe sind in dieser App noch nicht verfügbar.",
    videoCallDesktopOnly: "Du kannst nur Personen anrufen, die über die Desktop-App angemeldet sind.",
    videoCallShareScreen: "Bildschirm teilen",
    videoCallStopShare: "Teilen beenden",
    nativeScreenPickerDescription: "Wähle den Bildschirm oder das Fenster zum Teilen.",
    nativeScreenDisplay: "Bildschirm {{number}}",
    videoCallMicOff: "Mikrofon ausschalten",
    videoCallMicOn: "Mikrofon einschalten",
    videoCallCameraOff: "Kamera ausschalten",
    videoCallCameraOn: "Kamera einschalten",
    videoCallHangup: "Anruf beenden",
    videoCallReject: "Ablehnen",
    videoCallAccept: "Annehmen",
    videoCallMicMuted: "Mikrofon stummgeschaltet",
    videoCallSelf: "Dein Video",
    videoCallRemote: "Video von {{name}}",
    videoCallSwitching: "Verbindung wird aktualisiert…",
    videoCallYou: "Du",
    presentationQualityFailed:
      "Die gewählte Qualität konnte nicht angewendet werden. Das Teilen läuft mit der vorherigen Qualität weiter.",
    videoCallAudioOutputMissing:
      "Keine Audioausgabe verfügbar: Du hörst die andere Person erst, wenn du Lautsprecher oder Kopfhörer anschließt.",
    videoCallAddPerson: "Person hinzufügen",
    videoCallAddPersonTitle: "Zum Anruf hinzufügen (max. {{count}} Personen)",
    videoCallAddPersonEmpty: "Keine Kollegen online zum Hinzufügen",
    searchAria: "Kollegen suchen",
    searchPlaceholder: "Nach Name oder E-Mail suchen",
    statusOnline: "Online",
  },
};
