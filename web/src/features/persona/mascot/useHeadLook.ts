// The mascot's head follows the pointer: inside the desktop shell by
// polling the global cursor, in a browser by following mouse moves.
import { useEffect, useState, type RefObject } from "react";
import { isDesktopApp } from "@/platform/shell/desktop";
import { requireShell } from "@/platform/shell/pageApi";
import { NEUTRAL_LOOK, lookToward, type Look } from "./behaviour";

const POLL_MS = 110;
/** The window's position and scale change only when it moves: read again at this pace, not at every poll. */
const PLACEMENT_MS = 1000;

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
    let placement: { inner: { x: number; y: number }; scale: number; readAt: number } | null = null;
    const placed = async (shell: ReturnType<typeof requireShell>) => {
      if (placement && performance.now() - placement.readAt < PLACEMENT_MS) return placement;
      const [inner, scale] = (await Promise.all([
        shell.shell("window.innerPosition"),
        shell.shell("window.scaleFactor"),
      ])) as [{ x: number; y: number }, number];
      placement = { inner, scale: scale || 1, readAt: performance.now() };
      return placement;
    };
    const poll = async () => {
      try {
        const shell = requireShell();
        const [cursor, { inner, scale }] = await Promise.all([
          shell.shell("window.cursorPosition") as Promise<{ x: number; y: number }>,
          placed(shell),
        ]);
        if (!stopped) follow((cursor.x - inner.x) / scale, (cursor.y - inner.y) / scale);
      } catch {
        // the next poll tries again
      }
    };
    const timer = setInterval(() => void poll(), POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [enabled, anchor]);
  return look;
}
