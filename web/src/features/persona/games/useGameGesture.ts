// The gestures drawn over the mascot with the primary button: a circle
// starts the star game, a zig-zag the symphony.
import { useRef } from "react";
import { addGesturePoint, isCircle, isZigZag, type Point } from "../mascot/behaviour";

export type GameKind = "stars" | "symphony";

export function useGameGesture(enabled: boolean, onGame: (kind: GameKind) => void) {
  const stroke = useRef<{ path: Point[]; pressedAt: number } | null>(null);
  const point = (event: React.PointerEvent) => ({ x: event.screenX, y: event.screenY });
  return {
    press(event: React.PointerEvent) {
      stroke.current = enabled && event.button === 0 ? { path: [point(event)], pressedAt: Date.now() } : null;
    },
    move(event: React.PointerEvent) {
      const drawn = stroke.current;
      if (!drawn || (event.buttons & 1) === 0) return;
      drawn.path = addGesturePoint(drawn.path, point(event), Date.now() - drawn.pressedAt);
    },
    release(cancelled: boolean) {
      const drawn = stroke.current;
      stroke.current = null;
      if (!enabled || !drawn || cancelled) return;
      if (isCircle(drawn.path)) onGame("stars");
      else if (isZigZag(drawn.path)) onGame("symphony");
    },
  };
}
