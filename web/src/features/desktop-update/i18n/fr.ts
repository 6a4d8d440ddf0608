// Texts of the desktop application's updates.
export const fr = {
  desktop: {
    updateButton: "Mettre à jour",
    versionAvailable: "Version {{version}} disponible",
    updateDownloading: "Téléchargement de la mise à jour…",
    updateRestarting: "Mise à jour prête. Installation et redémarrage automatiques en cours…",
    updateStartFailed: "Impossible de lancer la mise à jour.",
    updateByPackageManager:
      "Installée depuis le paquet du système : le gestionnaire de paquets (apt, par exemple) la met à jour.",
  },
  common: {
    updating: "Mise à jour…",
  },
};
