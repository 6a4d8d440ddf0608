import { useEffect, useRef } from "react";
import { listenDesktop, type DesktopEventHandler } from "./desktop";

/**
 * Listens to a native or window event while the component is mounted.
 * `onListening` runs once the subscription is in place.
 */
export function useDesktopEvent<T>(event: string, handler: DesktopEventHandler<T>, onListening?: () => void): void {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  const onListeningRef = useRef(onListening);
  onListeningRef.current = onListening;

  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let unmounted = false;
    listenDesktop<T>(event, (payload) => handlerRef.current(payload))
      .then((stop) => {
        if (unmounted) return stop();
        unlisten = stop;
        onListeningRef.current?.();
      })
      .catch((failure) => console.error(`Listening to ${event} failed`, failure));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, [event]);
}
