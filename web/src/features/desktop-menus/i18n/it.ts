// Texts of the native menu bar, the tray and the native context menus, by
// namespace. The Italian menu and tray texts are the ones the
// native side shows before the page has sent any, so both stay in step.
// "trayMore" keeps single braces: the native side fills "{count}" itself.
export const it = {
  dashboard: { newProject: "Nuovo progetto" },
  desktop: {
    menuSearchProject: "Cerca progetto",
    menuReload: "Ricarica",
    menuCodeSettings: "Impostazioni Plinthwick Office...",
    menuAbout: "Informazioni su Plinthwick Office",
    menuHide: "Nascondi Plinthwick Office",
    menuQuitApp: "Esci da Plinthwick Office",
    menuGo: "Vai",
    menuAccount: "Account",
    menuBackup: "Backup progetti",
    menuLogoutAccount: "Esci dall'account",
    menuWebsite: "Sito Plinthwick",
    menuDesktopApp: "App desktop Plinthwick Office",
    trayOpen: "Apri Plinthwick Office",
    trayTobbin: "Parla con Tobbin",
    trayEmpty: "Nessun progetto in corso",
    trayMore: "+ altri {count}",
    trayQuit: "Esci",
    trayTooltipBusy: "Plinthwick Office — run in corso",
    contextUndo: "Annulla",
    contextRedo: "Ripeti",
    contextCut: "Taglia",
    contextPaste: "Incolla",
    contextSelectAll: "Seleziona tutto",
  },
  nav: { accountSettings: "Impostazioni account" },
  account: { skills: "Skills", agents: "Agenti", tags: "Tag", mcp: "Server MCP" },
  tobbin: { open: "Apri Tobbin", close: "Nascondi Tobbin", openFailed: "Impossibile aprire Tobbin: {{message}}" },
};
