import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { isDesktopApp } from "@/platform/shell/desktop";
import { relaysToMainWindow, serveWorkspaceRequests, type RelayIdentity } from "../api/taskRelay";
import { runWorkspaceAction } from "../api/runWorkspaceAction";

/** Mounted once by the main window: runs the actions the widgets of the other windows relay to it. */
export function TaskRequestServer() {
  const { currentAccount, user } = useAuth();
  const navigate = useNavigate();
  const openPath = useRef(navigate);
  openPath.current = navigate;
  const identity = useRef<RelayIdentity | null>(null);
  identity.current = currentAccount && user ? { accountId: currentAccount.id, userId: user.id } : null;

  useEffect(() => {
    if (!isDesktopApp() || relaysToMainWindow()) return;
    let stop: (() => void) | null = null;
    let live = true;
    void serveWorkspaceRequests(
      () => identity.current,
      (action) => runWorkspaceAction(action, (path) => void openPath.current(path)),
    ).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop?.();
    };
  }, []);
  return null;
}
