import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  dashboard: { newProject: "New project" },
  desktop: {
    menuSearchProject: "Search project",
    menuReload: "Reload",
    menuCodeSettings: "Plinthwick Office settings...",
    menuAbout: "About Plinthwick Office",
    menuHide: "Hide Plinthwick Office",
    menuQuitApp: "Quit Plinthwick Office",
    menuGo: "Go",
    menuAccount: "Account",
    menuBackup: "Project backup",
    menuLogoutAccount: "Log out of the account",
    menuWebsite: "Plinthwick website",
    menuDesktopApp: "Plinthwick Office desktop app",
    trayOpen: "Open Plinthwick Office",
    trayTobbin: "Talk to Tobbin",
    trayEmpty: "No project running",
    trayMore: "+ {count} more",
    trayQuit: "Quit",
    trayTooltipBusy: "Plinthwick Office — run in progress",
    contextUndo: "Undo",
    contextRedo: "Redo",
    contextCut: "Cut",
    contextPaste: "Paste",
    contextSelectAll: "Select all",
  },
  nav: { accountSettings: "Account settings" },
  account: { skills: "Skills", agents: "Agents", tags: "Tags", mcp: "MCP servers" },
  tobbin: { open: "Open Tobbin", close: "Hide Tobbin", openFailed: "Could not open Tobbin: {{message}}" },
};
