// Texts of the local environment status.
export const it = {
  desktop: {
    recheck: "Ricontrolla",
    envCheckSlow: "Verifica ambiente troppo lenta.",
    envCheckFailed: "Impossibile verificare l’ambiente",
    gitNotInstalled: "Git non è installato.",
    gitInstallHint: "Installa Git per usare branch e worktree dei task.",
    chooseNode: "Scegli quale Node.js usare.",
  },
  users: {
    videoCallDevicesDenied: "Permesso di microfono o videocamera negato",
    videoCallDevicesMissing: "Microfono o videocamera non disponibili",
    videoCallDevicesUnreadable:
      "Microfono o videocamera non possono essere avviati. Verifica che non siano occupati da altre applicazioni e controlla le impostazioni del sistema.",
    videoCallConstraintsFailed: "La videocamera non supporta le impostazioni di acquisizione richieste.",
    videoCallCaptureFailed:
      "Impossibile avviare microfono o videocamera. Riprova dopo aver verificato i dispositivi e i permessi.",
  },
};
