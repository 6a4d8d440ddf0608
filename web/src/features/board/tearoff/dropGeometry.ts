// Where a dragged board lands: the windows under the pointer, the place in
// a tab strip, the new window's position and the previews'. The shell
// gives the pointer and every window frame in the desktop's own units, the
// same ones windows are placed in, so no scale is applied between them.
import { PREVIEW_GRIP } from "@/features/board-drag-preview";
import { liveBoardWindows, MAIN_WINDOW, type BoardWindowsState, type WindowBounds } from "./boardWindowsState";

export interface Point {
  x: number;
  y: number;
}

/** The new window is 1280 wide: centred on the pointer, its top 24 px above it. */
const NEW_WINDOW_OFFSET: Point = { x: 640, y: 24 };

/** Left and top edges inside, right and bottom outside. */
export function frameContains(frame: WindowBounds, point: Point): boolean {
  return (
    point.x >= frame.x && point.y >= frame.y && point.x < frame.x + frame.width && point.y < frame.y + frame.height
  );
}

/** The windows a board may be dropped on, in the order they are tried: the main window first. */
export function dropCandidates(state: BoardWindowsState, thisWindow: string, now: number): string[] {
  const ids = [MAIN_WINDOW, ...liveBoardWindows(state, now).map(([id]) => id)];
  return [...new Set(ids)].filter((id) => id !== thisWindow);
}

/** The tab the dragged one goes before: the first other tab whose centre is right of the point. */
export function tabDropTarget(
  tabs: readonly { id: string; centerX: number }[],
  draggedId: string,
  x: number,
): string | null {
  return tabs.find((tab) => tab.id !== draggedId && tab.centerX > x)?.id ?? null;
}

export function newWindowPosition(point: Point): Point {
  return { x: Math.round(point.x - NEW_WINDOW_OFFSET.x), y: Math.round(point.y - NEW_WINDOW_OFFSET.y) };
}

export function previewWindowPosition(point: Point): Point {
  return { x: Math.round(point.x - PREVIEW_GRIP.x), y: Math.round(point.y - PREVIEW_GRIP.y) };
}

/**
 * Where the drop lands in this page: moved by the native pointer's travel
 * since the first poll when polling worked, else by the pointer events'.
 */
export function dropPagePoint(
  drag: { viewportStart: Point; start: Point; origin: Point | null },
  screenPoint: Point,
  nativePoint: Point | null,
): Point {
  const [from, to] = nativePoint && drag.origin ? [drag.origin, nativePoint] : [drag.start, screenPoint];
  return { x: drag.viewportStart.x + to.x - from.x, y: drag.viewportStart.y + to.y - from.y };
}
