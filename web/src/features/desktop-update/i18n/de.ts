// Texts of the desktop application's updates.
export const de = {
  desktop: {
    updateButton: "Aktualisieren",
    versionAvailable: "Version {{version}} verfügbar",
    updateDownloading: "Das Update wird heruntergeladen…",
    updateRestarting: "Update bereit. Installation und Neustart laufen automatisch…",
    updateStartFailed: "Das Update konnte nicht gestartet werden.",
    updateByPackageManager: "Aus dem Systempaket installiert: Die Paketverwaltung (zum Beispiel apt) aktualisiert sie.",
  },
  common: {
    updating: "Wird aktualisiert…",
  },
};
