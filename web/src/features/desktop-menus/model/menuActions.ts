import { vendorDesktopAppUrl, vendorSiteUrl } from "./vendorSite";
import { NEW_PROJECT_EVENT, SEARCH_PROJECT_EVENT, raiseWindowEvent } from "./windowEvents";

/** What a menu action may do besides navigating. */
export type MenuActionDeps = {
  navigate: (path: string) => void;
  logout: () => Promise<void>;
  openExternalUrl: (url: string) => Promise<void>;
};

type MenuAction = {
  /** Runs before the navigation; a rejection stops the navigation. */
  before?: (deps: MenuActionDeps) => void | Promise<void>;
  route?: string;
};

// Every menu id the page acts on, from the native menu bar and from the
// page's own context menu.
const MENU_ACTIONS = {
  "file-new-project": {
    // The header's new-project entry opens its dialog on this event.
    before: () => raiseWindowEvent(NEW_PROJECT_EVENT),
    route: "/dashboard",
  },
  "file-search-project": { before: () => raiseWindowEvent(SEARCH_PROJECT_EVENT) },
  "go-dashboard": { route: "/dashboard" },
  "go-board": { route: "/kanban" },
  "go-gantt": { route: "/gantt" },
  "go-my-tasks": { route: "/my-tasks" },
  "go-archive": { route: "/archive" },
  "go-code-settings": { route: "/account/settings/agents" },
  "go-users": { route: "/users" },
  "go-profile": { route: "/profile" },
  "go-account-settings": { route: "/account/settings" },
  "go-account-columns": { route: "/account/settings/columns" },
  "go-account-skills": { route: "/account/settings/skills" },
  "go-account-agents": { route: "/account/settings/agents" },
  "go-account-tags": { route: "/account/settings/tags" },
  "go-account-mcp": { route: "/account/settings/mcp" },
  "go-account-backup": { route: "/account/settings/backup" },
  "account-logout": { before: (deps) => deps.logout(), route: "/login" },
  "help-website": { before: (deps) => deps.openExternalUrl(vendorSiteUrl()) },
  "help-desktop": { before: (deps) => deps.openExternalUrl(vendorDesktopAppUrl()) },
} satisfies Record<string, MenuAction>;

export type ForwardedMenuId = keyof typeof MENU_ACTIONS;

export function isForwardedMenuId(id: string): id is ForwardedMenuId {
  return Object.hasOwn(MENU_ACTIONS, id);
}

/** The page a menu id leads to, or null when it leads nowhere. */
export function menuRouteOf(id: string): string | null {
  if (!isForwardedMenuId(id)) return null;
  const action: MenuAction = MENU_ACTIONS[id];
  return action.route ?? null;
}

/** Carries out a menu id: its own step first, then the navigation. Other ids do nothing. */
export async function handleMenuAction(id: string, deps: MenuActionDeps): Promise<void> {
  if (!isForwardedMenuId(id)) return;
  const action: MenuAction = MENU_ACTIONS[id];
  await action.before?.(deps);
  if (action.route) deps.navigate(action.route);
}
