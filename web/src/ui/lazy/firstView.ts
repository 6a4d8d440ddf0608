import { useEffect, useState } from "react";
import { afterFrameIdle } from "./afterFrameIdle";
import { createGate, type Gate } from "./gate";

/**
 * Background work of a window (code fetched ahead of need, hosts that show
 * nothing at first, reads kept warm for later pages) held back while a first
 * view that is worth the wait draws, so that it does not compete with that
 * view for connections and the main thread. The window's start holds it when
 * it opens on such a view; the view lets it go once drawn (or failed), and it
 * goes anyway after `HOLD_LIMIT_MS`. Held by nobody, the work runs as before.
 */
export type FirstViewGate = Gate;

export const HOLD_LIMIT_MS = 6000;

export function createFirstViewGate(limitMs = HOLD_LIMIT_MS): FirstViewGate {
  return createGate(limitMs);
}

/** The main window's gate: one per window, as its first view is. */
export const firstViewGate = createFirstViewGate();

/** Like `afterFrameIdle`, and not before the first view has drawn. */
export function afterFirstView(work: () => void): () => void {
  let cancelIdle = () => {};
  const cancelWait = firstViewGate.whenReleased(() => {
    cancelIdle = afterFrameIdle(work);
  });
  return () => {
    cancelWait();
    cancelIdle();
  };
}

/** Whether the window's first view has drawn (true at once when nothing holds it). */
export function useFirstViewDrawn(): boolean {
  const [drawn, setDrawn] = useState(() => !firstViewGate.held);
  useEffect(() => (drawn ? undefined : firstViewGate.whenReleased(() => setDrawn(true))), [drawn]);
  return drawn;
}
