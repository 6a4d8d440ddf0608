import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  dashboard: { newProject: "Nouveau projet" },
  desktop: {
    menuSearchProject: "Rechercher un projet",
    menuReload: "Recharger",
    menuCodeSettings: "Réglages de Plinthwick Office...",
    menuAbout: "À propos de Plinthwick Office",
    menuHide: "Masquer Plinthwick Office",
    menuQuitApp: "Quitter Plinthwick Office",
    menuGo: "Aller",
    menuAccount: "Compte",
    menuBackup: "Sauvegarde des projets",
    menuLogoutAccount: "Se déconnecter du compte",
    menuWebsite: "Site Plinthwick",
    menuDesktopApp: "Application de bureau Plinthwick Office",
    trayOpen: "Ouvrir Plinthwick Office",
    trayTobbin: "Parler à Tobbin",
    trayEmpty: "Aucun projet en cours",
    trayMore: "+ {count} autres",
    trayQuit: "Quitter",
    trayTooltipBusy: "Plinthwick Office — exécution en cours",
    contextUndo: "Annuler",
    contextRedo: "Rétablir",
    contextCut: "Couper",
    contextPaste: "Coller",
    contextSelectAll: "Tout sélectionner",
  },
  nav: { accountSettings: "Paramètres du compte" },
  account: { skills: "Skills", agents: "Agents", tags: "Tags", mcp: "Serveurs MCP" },
  tobbin: { open: "Ouvrir Tobbin", close: "Masquer Tobbin", openFailed: "Impossible d’ouvrir Tobbin : {{message}}" },
};
