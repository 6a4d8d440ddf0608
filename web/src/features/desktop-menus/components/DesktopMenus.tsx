import { useLocation } from "react-router";
import { useDesktopNotificationNavigation } from "@/features/notifications";
import { useAppContextMenu } from "../appContextMenu";
import { useNativeMenuSync } from "../useNativeMenuSync";
import { useTrayStatusSync } from "../useTrayStatusSync";

const BOARD_WINDOW_PATH = "/board-window";

function MenuSync() {
  useTrayStatusSync();
  useNativeMenuSync();
  useAppContextMenu();
  useDesktopNotificationNavigation();
  return null;
}

/**
 * The menu bar, the tray and the right-click menu of an App window; renders
 * nothing. Tear-off board windows leave all three to the main window.
 */
export function DesktopMenus() {
  const { pathname } = useLocation();
  return pathname === BOARD_WINDOW_PATH ? null : <MenuSync />;
}
