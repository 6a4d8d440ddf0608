// Texts of the desktop application's updates.
export const es = {
  desktop: {
    updateButton: "Actualizar",
    versionAvailable: "Versión {{version}} disponible",
    updateDownloading: "Descargando la actualización…",
    updateRestarting: "Actualización lista. Instalación y reinicio automáticos en curso…",
    updateStartFailed: "No se pudo iniciar la actualización.",
    updateByPackageManager:
      "Instalada desde el paquete del sistema: la actualiza el gestor de paquetes (apt, por ejemplo).",
  },
  common: {
    updating: "Actualizando…",
  },
};
