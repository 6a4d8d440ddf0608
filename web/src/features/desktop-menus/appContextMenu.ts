import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { isHttpUrl } from "./externalLinks";
import { editContextMenuItems, editableContextTarget, elementOfTarget } from "./editContextMenu";
import { handleMenuAction, menuRouteOf, type MenuActionDeps } from "./model/menuActions";
import { nativeMenuLabels, type NativeMenuLabels } from "./menuLabels";
import { closeNativeContextMenu, showNativeContextMenu, type NativeContextItem } from "./nativeContextMenu";

export type AppContextMenuContext = {
  /** A signed-in user with access to an account. */
  authenticated: boolean;
  pathname: string;
  actions: MenuActionDeps;
};

// The desktop shell serves this page from its own scheme; its links are in-app links.
const LINK_PROTOCOLS = new Set(["http:", "https:", "plinthwick:"]);

const SEPARATOR: NativeContextItem = { item: "Separator" };

const SIGNED_IN_ITEMS: Array<[menuId: string, label: keyof NativeMenuLabels] | "separator"> = [
  ["file-new-project", "newProject"],
  ["file-search-project", "searchProject"],
  "separator",
  ["go-dashboard", "dashboard"],
  ["go-board", "board"],
  ["go-gantt", "gantt"],
  ["go-my-tasks", "myTasks"],
  ["go-archive", "archive"],
  "separator",
  ["go-profile", "profile"],
];
const SIGNED_OUT_ITEMS: typeof SIGNED_IN_ITEMS = [["help-website", "website"]];

function logFailure(failure: unknown): void {
  console.error("Menu contestuale:", failure);
}

function isOwnPage(url: URL): boolean {
  return url.protocol === window.location.protocol && url.host === window.location.host;
}

function openLinkItem(url: URL, context: AppContextMenuContext): NativeContextItem {
  return {
    id: "context:open-link",
    text: translate("common.open"),
    action: () => {
      if (isOwnPage(url)) context.actions.navigate(url.pathname + url.search + url.hash);
      else if (isHttpUrl(url.href)) context.actions.openExternalUrl(url.href).catch(logFailure);
    },
  };
}

function linkUrlOf(element: Element | null): URL | null {
  const link = element?.closest("a[href]");
  if (!link) return null;
  try {
    const url = new URL(link.getAttribute("href") ?? "", document.baseURI);
    return LINK_PROTOCOLS.has(url.protocol) ? url : null;
  } catch {
    return null;
  }
}

// Whether selected text overlaps the element. A selection that lies wholly
// inside the clicked element counts too, which the selection's own
// containment test would miss.
function selectionCovers(element: Element | null): boolean {
  const selection = document.getSelection();
  if (!selection || selection.isCollapsed || selection.toString() === "") return false;
  const node = element ?? document.body;
  for (let index = 0; index < selection.rangeCount; index += 1) {
    if (selection.getRangeAt(index).intersectsNode(node)) return true;
  }
  return false;
}

function applicationItems(context: AppContextMenuContext): NativeContextItem[] {
  const labels = nativeMenuLabels();
  const entries = context.authenticated ? SIGNED_IN_ITEMS : SIGNED_OUT_ITEMS;
  const items: NativeContextItem[] = [];
  for (const entry of entries) {
    if (entry === "separator") {
      items.push(SEPARATOR);
      continue;
    }
    const [menuId, label] = entry;
    if (menuId.startsWith("go-") && menuRouteOf(menuId) === context.pathname) continue;
    items.push({
      id: "context:" + menuId,
      text: labels[label],
      action: () => handleMenuAction(menuId, context.actions).catch(logFailure),
    });
  }
  return items;
}

/** The page's right-click menu for this event: edit actions, a link, a selection, or the application's items. */
export function appContextMenuItems(event: MouseEvent, context: AppContextMenuContext): NativeContextItem[] {
  const target = elementOfTarget(event.target);
  const field = editableContextTarget(target);
  if (field) {
    field.focus({ preventScroll: true });
    return editContextMenuItems(field);
  }
  const link = linkUrlOf(target);
  if (link) return [openLinkItem(link, context)];
  if (selectionCovers(target)) return [{ item: "Copy", text: translate("common.copy") }];
  return applicationItems(context);
}

/**
 * Replaces the web view's right-click menu with a native one, unless a
 * component already showed its own. Does nothing outside the desktop application.
 */
export function useAppContextMenu(): void {
  const { user, hasAccountAccess, logout } = useAuth();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const context: AppContextMenuContext = {
    authenticated: Boolean(user) && hasAccountAccess,
    pathname,
    actions: { navigate, logout, openExternalUrl },
  };
  const contextRef = useRef(context);
  contextRef.current = context;

  useEffect(() => {
    if (!isDesktopApp()) return;
    const onContextMenu = (event: MouseEvent) => {
      if (event.defaultPrevented) return;
      event.preventDefault();
      const items = appContextMenuItems(event, contextRef.current);
      showNativeContextMenu(items, { x: event.clientX, y: event.clientY }).catch((failure: unknown) =>
        console.error("Apertura menu contestuale desktop:", failure),
      );
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => {
      document.removeEventListener("contextmenu", onContextMenu);
      void closeNativeContextMenu();
    };
  }, []);
}
