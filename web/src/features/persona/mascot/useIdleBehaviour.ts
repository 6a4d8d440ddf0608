// The mascot's spontaneous actions: after an idle pause it turns, walks,
// waves, stretches or sleeps, and returns to idle.
import { useCallback, useEffect, useState } from "react";
import {
  ACTION_LENGTH_MS,
  IDLE_DELAY_MS,
  SLEEP_LENGTH_MS,
  between,
  pickIdleAction,
  type IdleAction,
} from "./behaviour";

export const AUTOPLAY_KEY = "plinthwick-desktop-mascot-autoplay";

export function readAutoplay(): boolean {
  try {
    return window.localStorage.getItem(AUTOPLAY_KEY) !== "0";
  } catch {
    return true;
  }
}

export function usePageVisible(): boolean {
  const [visible, setVisible] = useState(() => document.visibilityState !== "hidden");
  useEffect(() => {
    const onChange = () => setVisible(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", onChange);
    return () => document.removeEventListener("visibilitychange", onChange);
  }, []);
  return visible;
}

export function useIdleBehaviour({ busy, paused }: { busy: boolean; paused: boolean }) {
  const [action, setAction] = useState<IdleAction>("idle");
  const [facing, setFacing] = useState<"right" | "left">("right");
  const visible = usePageVisible();
  const running = visible && !paused && readAutoplay();

  useEffect(() => {
    if (!running) {
      setAction("idle");
      return;
    }
    let timer: ReturnType<typeof setTimeout>;
    if (action === "idle") {
      timer = setTimeout(
        () => {
          const next = pickIdleAction(Math.random(), busy, !busy);
          if (next === "turn") setFacing((side) => (side === "right" ? "left" : "right"));
          setAction(next);
        },
        between(IDLE_DELAY_MS, Math.random()),
      );
    } else {
      const length = action === "sleep" ? between(SLEEP_LENGTH_MS, Math.random()) : ACTION_LENGTH_MS[action];
      timer = setTimeout(() => setAction("idle"), length);
    }
    return () => clearTimeout(timer);
  }, [action, busy, running]);

  // becoming busy wakes a sleeping mascot
  useEffect(() => {
    if (busy) setAction((current) => (current === "sleep" ? "idle" : current));
  }, [busy]);

  const interrupt = useCallback(() => setAction("idle"), []);
  return { action, facing, setFacing, interrupt };
}
