import { useEffect } from "react";
import { useNavigate } from "react-router";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";
import { isDesktopApp, listenDesktop } from "@/platform/shell/desktop";

export type AppLinkAction = { kind: "navigate" | "load"; path: string };

/**
 * What the main window does with a link of the application's scheme the
 * desktop handed over ({path}): an in-app path is routed to; one whose
 * fragment carries a sign-in (a recovery or confirmation link) loads the page
 * afresh, so the session in it is read as at start-up.
 */
export function appLinkAction(payload: unknown): AppLinkAction | null {
  const path = (payload as { path?: unknown } | null)?.path;
  if (typeof path !== "string" || !path.startsWith("/") || path.startsWith("//") || /[\s\\]/.test(path)) return null;
  return { kind: /#.*access_token=/.test(path) ? "load" : "navigate", path };
}

/** Opens in this window the links of the application's scheme the desktop hands to it. */
export function useDesktopAppLinks(): void {
  const navigate = useNavigate();
  useEffect(() => {
    if (!isDesktopApp()) return;
    let unlisten: (() => void) | undefined;
    let unmounted = false;
    listenDesktop(DESKTOP_EVENTS.appLink, ({ payload }) => {
      const action = appLinkAction(payload);
      if (action?.kind === "navigate") void navigate(action.path);
      else if (action) window.location.assign(action.path);
    })
      .then((stop) => {
        if (unmounted) stop();
        else unlisten = stop;
      })
      .catch((failure: unknown) => console.error("Listening to opened links failed", failure));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, [navigate]);
}
