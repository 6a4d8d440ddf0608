import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  dashboard: { newProject: "Neues Projekt" },
  desktop: {
    menuSearchProject: "Projekt suchen",
    menuReload: "Neu laden",
    menuCodeSettings: "Plinthwick Office-Einstellungen...",
    menuAbout: "Über Plinthwick Office",
    menuHide: "Plinthwick Office ausblenden",
    menuQuitApp: "Plinthwick Office beenden",
    menuGo: "Gehe zu",
    menuAccount: "Konto",
    menuBackup: "Projekt-Backup",
    menuLogoutAccount: "Vom Konto abmelden",
    menuWebsite: "Plinthwick-Website",
    menuDesktopApp: "Plinthwick Office Desktop-App",
    trayOpen: "Plinthwick Office öffnen",
    trayTobbin: "Mit Tobbin sprechen",
    trayEmpty: "Kein laufendes Projekt",
    trayMore: "+ {count} weitere",
    trayQuit: "Beenden",
    trayTooltipBusy: "Plinthwick Office — Ausführung läuft",
    contextUndo: "Rückgängig",
    contextRedo: "Wiederholen",
    contextCut: "Ausschneiden",
    contextPaste: "Einfügen",
    contextSelectAll: "Alles auswählen",
  },
  nav: { accountSettings: "Kontoeinstellungen" },
  account: { skills: "Skills", agents: "Agenten", tags: "Tags", mcp: "MCP-Server" },
  tobbin: {
    open: "Tobbin öffnen",
    close: "Tobbin ausblenden",
    openFailed: "Tobbin konnte nicht geöffnet werden: {{message}}",
  },
};
