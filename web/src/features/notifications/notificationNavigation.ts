import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { restoreMainWindowFromPage } from "@/features/desktop-menus";
import { listenDesktop } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import {
  CREATIVE_SESSION_PREFIX,
  EVENT_ROOM_PREFIX,
  NOTIFICATION_OPEN_EVENT,
  UPDATES_PATH,
} from "./desktopNotifications";

// Below this width the main window is a narrow strip: it is brought back to its standard frame first.
const NARROW_WIDTH = 600;

export type NotificationNavigationDeps = {
  navigate: (path: string) => void;
  restoreMainWindow: () => Promise<void>;
  isNarrow: () => boolean;
  /** Opens the persona's chat on its updates. */
  openUpdates: () => void;
};

/** Acts on a notification's path in the main window; any other path is ignored. */
export async function openNotificationPath(payload: unknown, deps: NotificationNavigationDeps): Promise<void> {
  if (typeof payload !== "string") return;
  if (payload === UPDATES_PATH) {
    deps.openUpdates();
    return;
  }
  if (!payload.startsWith(EVENT_ROOM_PREFIX) && !payload.startsWith(CREATIVE_SESSION_PREFIX)) return;
  if (deps.isNarrow()) await deps.restoreMainWindow();
  deps.navigate(payload);
}

/** In the main window of the desktop application: opens the paths notifications' clicks send. */
export function useDesktopNotificationNavigation(openUpdates: () => void): void {
  const navigate = useNavigate();
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const openUpdatesRef = useRef(openUpdates);
  openUpdatesRef.current = openUpdates;

  useEffect(() => {
    if (shellGlobal()?.label !== "main") return;
    const deps: NotificationNavigationDeps = {
      navigate: (path) => navigateRef.current(path),
      restoreMainWindow: restoreMainWindowFromPage,
      isNarrow: () => window.innerWidth < NARROW_WIDTH,
      openUpdates: () => openUpdatesRef.current(),
    };
    let unlisten: (() => void) | undefined;
    let unmounted = false;
    listenDesktop(NOTIFICATION_OPEN_EVENT, ({ payload }) => {
      openNotificationPath(payload, deps).catch((failure: unknown) =>
        console.error("Desktop notification navigation:", failure),
      );
    })
      .then((stop) => {
        if (unmounted) stop();
        else unlisten = stop;
      })
      .catch((failure: unknown) => console.error("Desktop notification navigation:", failure));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, []);
}
