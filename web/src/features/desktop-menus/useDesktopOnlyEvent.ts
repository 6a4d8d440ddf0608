import { useEffect, useRef } from "react";
import { isDesktopApp, listenDesktop } from "@/platform/shell/desktop";

/**
 * Listens to a native event while mounted, inside the desktop application
 * only; in a browser it does nothing. A subscription that completes after
 * unmount is removed at once.
 */
export function useDesktopOnlyEvent(event: string, handler: (payload: unknown) => void): void {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;

  useEffect(() => {
    if (!isDesktopApp()) return;
    let unlisten: (() => void) | undefined;
    let unmounted = false;
    listenDesktop(event, ({ payload }) => handlerRef.current(payload))
      .then((stop) => {
        if (unmounted) stop();
        else unlisten = stop;
      })
      .catch((failure: unknown) => console.error(`Listening to ${event} failed`, failure));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, [event]);
}
