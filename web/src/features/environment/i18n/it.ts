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
};
