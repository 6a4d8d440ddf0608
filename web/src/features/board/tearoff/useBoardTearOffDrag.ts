// Dragging a board by its handle or tab. The page loses the pointer's
// events once the pointer leaves its window, so while a drag runs the
// shell is also asked for the mouse button, Escape and the pointer every
// 24 ms; either source may end the drag.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { toast } from "@/features/toasts";
import { isDesktopApp } from "@/platform/shell/desktop";
import { createBoardDragPreview, movePreview } from "@/features/board-drag-preview";
import {
  currentBoardWindowId,
  cursorPosition,
  moveBoardToPoint,
  pollBoardDragButtons,
  updateBoardWindowsState,
} from "./boardWindowsApi";
import { withBoardOwner, type BoardRecord } from "./boardWindowsState";
import { dropPagePoint, type Point } from "./dropGeometry";
import { openBoardDragPreviewWindow, type PreviewWindow } from "./previewWindow";

const POLL_GAP_MS = 24;
/** Pointer events start a drag after 6 px, the native pointer after 8. */
const START_DISTANCE = 6;
const NATIVE_START_DISTANCE = 8;

interface DragRecord {
  pointerId: number;
  element: HTMLElement;
  start: Point;
  viewportStart: Point;
  moved: boolean;
  tracking: boolean;
  origin: Point | null;
  point: Point | null;
  prepared: Promise<void> | null;
  preview: HTMLElement | null;
  nativePreview: PreviewWindow | null;
  timer: number | null;
}

type Ending = { screen: Point; native: Point | null } | null;

/** Answers true when it took the drop itself (a tab let go on its own strip). */
export type BoardDropHandler = (pagePoint: Point) => boolean;

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** After the board's recording under this window has settled: the tab strip's own drop, else a move. */
async function dropBoard(
  record: DragRecord,
  ending: NonNullable<Ending>,
  key: string,
  board: BoardRecord,
  onDrop: BoardDropHandler | undefined,
) {
  await record.prepared;
  if (onDrop?.(dropPagePoint(record, ending.screen, ending.native))) return;
  await moveBoardToPoint(key, board, ending.native);
}

/** The drag of one board; `pointerDown` goes on the element that starts it. */
export function useBoardTearOffDrag(key: string, board: BoardRecord, onDrop?: BoardDropHandler) {
  const [dragging, setDragging] = useState(false);
  const current = useRef<DragRecord | null>(null);
  const latest = useRef({ key, board, onDrop });
  latest.current = { key, board, onDrop };

  const finish = useCallback((record: DragRecord, ending: Ending) => {
    if (current.current !== record) return;
    current.current = null;
    if (record.timer !== null) window.clearTimeout(record.timer);
    record.preview?.remove();
    try {
      if (record.element.hasPointerCapture(record.pointerId)) record.element.releasePointerCapture(record.pointerId);
    } catch {
      // The element may have left the page.
    }
    record.nativePreview?.close();
    setDragging(false);
    if (!record.moved || !ending) return;
    const { key: stateKey, board: dragged, onDrop: handler } = latest.current;
    void dropBoard(record, ending, stateKey, dragged, handler).catch((failure: unknown) =>
      toast.error(failureText(failure)),
    );
  }, []);

  const begin = useCallback((record: DragRecord, pagePoint: Point) => {
    if (record.moved) return;
    record.moved = true;
    const { key: stateKey, board: dragged } = latest.current;
    const windowId = currentBoardWindowId();
    record.prepared = updateBoardWindowsState(stateKey, (state) => withBoardOwner(state, dragged, windowId));
    // Its failure surfaces at the drop, which waits for it.
    record.prepared.catch(() => undefined);
    record.preview = createBoardDragPreview(dragged, pagePoint);
    setDragging(true);
    openBoardDragPreviewWindow(dragged).then(
      (preview) => {
        if (current.current !== record) return preview.close();
        record.preview?.remove();
        record.preview = null;
        record.nativePreview = preview;
        if (record.point) preview.move(record.point);
      },
      // The page's own preview stays.
      () => undefined,
    );
  }, []);

  const poll = useCallback(
    async (record: DragRecord) => {
      record.timer = null;
      if (current.current !== record) return;
      let read;
      try {
        read = await pollBoardDragButtons();
      } catch {
        record.tracking = false;
        record.point = null;
        return;
      }
      if (current.current !== record) return;
      const origin = (record.origin ??= read.point);
      record.point = read.point;
      if (read.canceled) return finish(record, null);
      if (!read.pressed) return finish(record, { screen: read.point, native: read.point });
      if (!record.moved && distance(read.point, origin) >= NATIVE_START_DISTANCE) {
        begin(record, dropPagePoint(record, read.point, read.point));
      }
      record.nativePreview?.move(read.point);
      record.timer = window.setTimeout(() => void poll(record), POLL_GAP_MS);
    },
    [begin, finish],
  );

  const pointerDown = useCallback(
    (event: ReactPointerEvent<HTMLElement>) => {
      if (!isDesktopApp() || event.button !== 0 || current.current) return;
      event.preventDefault();
      event.stopPropagation();
      const record: DragRecord = {
        pointerId: event.pointerId,
        element: event.currentTarget,
        start: { x: event.screenX, y: event.screenY },
        viewportStart: { x: event.clientX, y: event.clientY },
        moved: false,
        tracking: true,
        origin: null,
        point: null,
        prepared: null,
        preview: null,
        nativePreview: null,
        timer: null,
      };
      current.current = record;
      try {
        event.currentTarget.setPointerCapture(event.pointerId);
      } catch {
        // Without the capture the polling still follows the pointer.
      }
      void poll(record);
    },
    [poll],
  );

  // The captured pointer's events reach the window too, so the window's listeners serve both.
  const onMove = useCallback(
    (event: PointerEvent) => {
      const record = current.current;
      if (!record || record.pointerId !== event.pointerId) return;
      const screen = { x: event.screenX, y: event.screenY };
      if (!record.moved && distance(screen, record.start) < START_DISTANCE) return;
      const page = { x: event.clientX, y: event.clientY };
      begin(record, page);
      if (record.preview) movePreview(record.preview, page);
    },
    [begin],
  );

  const onUp = useCallback(
    (event: PointerEvent) => {
      const record = current.current;
      if (!record || record.pointerId !== event.pointerId) return;
      const screen = { x: event.screenX, y: event.screenY };
      if (!record.moved || !isDesktopApp()) return finish(record, null);
      void cursorPosition()
        .catch(() => null)
        .then((native) => finish(record, { screen, native }));
    },
    [finish],
  );

  const onCancel = useCallback(
    (event: PointerEvent) => {
      const record = current.current;
      if (record && record.pointerId === event.pointerId && !record.tracking) finish(record, null);
    },
    [finish],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && current.current) finish(current.current, null);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onCancel);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onCancel);
      window.removeEventListener("keydown", onKey, true);
      if (current.current) finish(current.current, null);
    };
  }, [onMove, onUp, onCancel, finish]);

  return { dragging, pointerDown };
}
