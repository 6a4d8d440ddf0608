import type { ReactNode } from "react";
import { useLocation } from "react-router";
import { useAppContextMenu } from "../appContextMenu";
import { useNativeMenuSync } from "../useNativeMenuSync";
import { useTrayStatusSync } from "../useTrayStatusSync";

const BOARD_WINDOW_PATH = "/board-window";

function MenuSync() {
  useTrayStatusSync();
  useNativeMenuSync();
  useAppContextMenu();
  return null;
}

/**
 * The menu bar, the tray and the right-click menu of an App window; renders
 * nothing of its own. Tear-off board windows leave all three, and `children`
 * (the window's other desktop listeners), to the main window.
 */
export function DesktopMenus({ children }: { children?: ReactNode }) {
  const { pathname } = useLocation();
  if (pathname === BOARD_WINDOW_PATH) return null;
  return (
    <>
      <MenuSync />
      {children}
    </>
  );
}
