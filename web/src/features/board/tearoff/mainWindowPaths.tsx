// A tear-off board window keeps its own address: a workspace page it wants
// shown (the project's git tree, a new project) opens in the main window,
// which comes forward with it.
import { useNavigate } from "react-router";
import { restoreMainWindowFromPage } from "@/features/desktop-menus";
import { safeAppPath } from "@/platform/navigation/safeAppPath";
import { emitToWindow } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import { useDesktopEvent } from "@/platform/shell/useDesktopEvent";
import { MAIN_WINDOW } from "./boardWindowsState";

export const OPEN_IN_MAIN_WINDOW_EVENT = "board-window-open-path";

/** Asks the main window to show an in-app path; rejects with the shell's text when the message cannot go. */
export function openInMainWindow(path: string): Promise<void> {
  return emitToWindow(MAIN_WINDOW, OPEN_IN_MAIN_WINDOW_EVENT, path);
}

function OpenRequestsListener() {
  const navigate = useNavigate();
  useDesktopEvent<unknown>(OPEN_IN_MAIN_WINDOW_EVENT, ({ payload }) => {
    const path = typeof payload === "string" ? safeAppPath(payload) : null;
    if (!path) return;
    navigate(path);
    void restoreMainWindowFromPage();
  });
  return null;
}

/**
 * Mounted by the application in every window; only the main window
 * listens. Any window of the application may send, so only an in-app path
 * is followed, anything else is ignored.
 */
export function MainWindowOpenRequests() {
  return shellGlobal()?.label === MAIN_WINDOW ? <OpenRequestsListener /> : null;
}
