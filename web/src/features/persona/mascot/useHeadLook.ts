// The mascot's head follows the pointer: inside the desktop shell by the
// shell's reads of the global cursor, in a browser by following mouse moves.
import { useEffect, useState, type RefObject } from "react";
import { isDesktopApp, listenDesktop } from "@/platform/shell/desktop";
import { NEUTRAL_LOOK, lookToward, type Look } from "./behaviour";

/**
 * The shell reads the global cursor every 110 ms while a page listens for
 * this event and tells it, only when it moved, where it is in the page's
 * pixels (cursor less the window's inner position, divided by its scale).
 */
export const CURSOR_MOVED_EVENT = "cursor-moved";

function anchorCentre(anchor: HTMLElement | null): { x: number; y: number } {
  if (!anchor) return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
  const box = anchor.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

export function useHeadLook(enabled: boolean, anchor: RefObject<HTMLElement | null>): Look {
  const [look, setLook] = useState<Look>(NEUTRAL_LOOK);
  useEffect(() => {
    if (!enabled) {
      setLook(NEUTRAL_LOOK);
      return;
    }
    const follow = (x: number, y: number) => {
      const centre = anchorCentre(anchor.current);
      const next = lookToward(x - centre.x, y - centre.y);
      setLook((current) => (current.rotateX === next.rotateX && current.rotateY === next.rotateY ? current : next));
    };
    if (!isDesktopApp()) {
      const onMove = (event: MouseEvent) => follow(event.clientX, event.clientY);
      window.addEventListener("mousemove", onMove);
      return () => window.removeEventListener("mousemove", onMove);
    }
    let stopped = false;
    let unlisten: (() => void) | null = null;
    listenDesktop<{ x: number; y: number }>(CURSOR_MOVED_EVENT, ({ payload, windowLabel }) => {
      // only the shell's own reads, not a window's event of the same name
      if (!stopped && windowLabel === "native") follow(payload.x, payload.y);
    })
      .then((stop) => {
        if (stopped) stop();
        else unlisten = stop;
      })
      .catch((failure) => console.error(`Listening to ${CURSOR_MOVED_EVENT} failed`, failure));
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [enabled, anchor]);
  return look;
}
