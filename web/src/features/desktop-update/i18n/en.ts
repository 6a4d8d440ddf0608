// Texts of the desktop application's updates.
export const en = {
  desktop: {
    updateButton: "Refresh",
    versionAvailable: "Version {{version}} available",
    updateDownloading: "Downloading the update…",
    updateRestarting: "Update ready. Installing and restarting automatically…",
    updateStartFailed: "Could not start the update.",
    updateByPackageManager: "Installed from the system package: the package manager (apt, for example) updates it.",
  },
  common: {
    updating: "Updating…",
  },
};
