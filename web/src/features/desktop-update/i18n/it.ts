// Texts of the desktop application's updates.
export const it = {
  desktop: {
    updateButton: "Aggiorna",
    versionAvailable: "Versione {{version}} disponibile",
    updateDownloading: "Download dell’aggiornamento in corso…",
    updateRestarting: "Aggiornamento pronto. Installazione e riavvio automatici in corso…",
    updateStartFailed: "Impossibile avviare l’aggiornamento.",
    updateByPackageManager:
      "Installata dal pacchetto di sistema: la aggiorna il gestore dei pacchetti (per esempio apt).",
  },
  common: {
    updating: "Aggiornamento…",
  },
};
