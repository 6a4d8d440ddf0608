import { useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  BOARD_WINDOWS_CHANGE_EVENT,
  currentBoardWindowId,
  forgetClosedWindows,
  readBoardWindowsState,
} from "./boardWindowsApi";
import { boardWindowsKey, boardWindowsScope, MAIN_WINDOW, type BoardWindowsState } from "./boardWindowsState";

const REREAD_MS = 2_000;
const EMPTY: BoardWindowsState = { windows: {}, boards: {} };

/**
 * The board-windows state of the signed-in user and account, read again
 * when the store changes, when this page wrote it and every 2 s; in a
 * browser no board ever leaves its page and the state stays empty.
 */
export function useBoardWindows(): { scope: string; key: string; state: BoardWindowsState; now: number } {
  const { user, currentAccount } = useAuth();
  const scope = boardWindowsScope(user?.id ?? null, currentAccount?.id ?? null);
  const key = boardWindowsKey(scope);
  const [read, setRead] = useState({ state: EMPTY, now: Date.now() });
  useEffect(() => {
    if (!isDesktopApp()) return;
    const reread = () => setRead({ state: readBoardWindowsState(key), now: Date.now() });
    // The main window also notices tear-off windows that closed without handing their boards back.
    const check = () => {
      reread();
      if (currentBoardWindowId() === MAIN_WINDOW)
        void forgetClosedWindows(key, readBoardWindowsState(key)).catch(() => undefined);
    };
    check();
    window.addEventListener("storage", reread);
    window.addEventListener(BOARD_WINDOWS_CHANGE_EVENT, reread);
    const timer = window.setInterval(check, REREAD_MS);
    return () => {
      window.removeEventListener("storage", reread);
      window.removeEventListener(BOARD_WINDOWS_CHANGE_EVENT, reread);
      window.clearInterval(timer);
    };
  }, [key]);
  return { scope, key, ...read };
}
