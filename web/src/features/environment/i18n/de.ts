import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  desktop: {
    recheck: "Erneut prüfen",
    envCheckSlow: "Die Umgebungsprüfung ist zu langsam.",
    envCheckFailed: "Die Umgebung konnte nicht geprüft werden",
    gitNotInstalled: "Git ist nicht installiert.",
    gitInstallHint: "Installiere Git, um Branches und Worktrees der Aufgaben zu nutzen.",
    chooseNode: "Wähle, welches Node.js verwendet wird.",
  },
  users: {
    videoCallDevicesDenied: "Zugriff auf Mikrofon oder Kamera verweigert",
    videoCallDevicesMissing: "Mikrofon oder Kamera nicht verfügbar",
    videoCallDevicesUnreadable:
      "Mikrofon oder Kamera können nicht gestartet werden. Prüfe, ob sie von anderen Anwendungen belegt sind, und kontrolliere die Systemeinstellungen.",
    videoCallConstraintsFailed: "Die Kamera unterstützt die angeforderten Aufnahmeeinstellungen nicht.",
    videoCallCaptureFailed:
      "Mikrofon oder Kamera konnten nicht gestartet werden. Versuche es erneut, nachdem du Geräte und Berechtigungen geprüft hast.",
  },
};
