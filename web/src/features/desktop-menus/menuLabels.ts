import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { setNativeMenuLabels } from "./api";

export type NativeMenuLabels = {
  newProject: string;
  searchProject: string;
  reload: string;
  codeSettings: string;
  about: string;
  hide: string;
  quitApp: string;
  go: string;
  dashboard: string;
  board: string;
  gantt: string;
  myTasks: string;
  archive: string;
  users: string;
  account: string;
  accountSettings: string;
  skills: string;
  agents: string;
  tags: string;
  mcp: string;
  backup: string;
  profile: string;
  logoutAccount: string;
  website: string;
  desktopApp: string;
};

export type TrayLabels = {
  open: string;
  tobbin: string;
  empty: string;
  more: string;
  quit: string;
  tooltipBusy: string;
  projectFallback: string;
};

/** The menu bar's texts in the current language. */
export function nativeMenuLabels(): NativeMenuLabels {
  return {
    newProject: translate("dashboard.newProject"),
    searchProject: translate("desktop.menuSearchProject"),
    reload: translate("desktop.menuReload"),
    codeSettings: translate("desktop.menuCodeSettings"),
    about: translate("desktop.menuAbout"),
    hide: translate("desktop.menuHide"),
    quitApp: translate("desktop.menuQuitApp"),
    go: translate("desktop.menuGo"),
    dashboard: translate("nav.home"),
    // Product words, the same in every language.
    board: "Board",
    gantt: "Gantt",
    myTasks: translate("nav.myTasks"),
    archive: translate("nav.archive"),
    users: translate("nav.users"),
    account: translate("desktop.menuAccount"),
    accountSettings: translate("nav.accountSettings"),
    skills: translate("account.skills"),
    agents: translate("account.agents"),
    tags: translate("account.tags"),
    mcp: translate("account.mcp"),
    backup: translate("desktop.menuBackup"),
    profile: translate("nav.profile"),
    logoutAccount: translate("desktop.menuLogoutAccount"),
    website: translate("desktop.menuWebsite"),
    desktopApp: translate("desktop.menuDesktopApp"),
  };
}

/** The tray's texts in the current language; "more" keeps "{count}" for the native side. */
export function trayLabels(): TrayLabels {
  return {
    open: translate("desktop.trayOpen"),
    tobbin: translate("desktop.trayTobbin"),
    empty: translate("desktop.trayEmpty"),
    more: translate("desktop.trayMore"),
    quit: translate("desktop.trayQuit"),
    tooltipBusy: translate("desktop.trayTooltipBusy"),
    projectFallback: translate("common.project"),
  };
}

/**
 * Sends the menu bar's texts. A failure is dropped on purpose: the native
 * menu keeps its previous texts or its Italian defaults.
 */
export async function pushNativeMenuLabels(): Promise<void> {
  if (!isDesktopApp()) return;
  await setNativeMenuLabels(nativeMenuLabels()).catch(() => undefined);
}
