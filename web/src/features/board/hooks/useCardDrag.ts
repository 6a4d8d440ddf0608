import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { isSelectModifier } from "../model/selection";

export const DRAG_START_DISTANCE = 6;
const DRAGGING_CLASS = "kanban-dragging";

export interface DropTarget {
  column: string;
  /** The place in the column's full list of cards, the dragged one included. */
  index: number;
}

/** A drag under way. The pointer's place is not part of it: the floating copy follows it without a redraw. */
export interface DragState {
  taskId: string;
  fromColumn: string;
  offsetX: number;
  offsetY: number;
  width: number;
  height: number;
  target: DropTarget | null;
}

type Press = Omit<DragState, "target"> & { startX: number; startY: number; pointerId: number };

const sameTarget = (a: DropTarget | null, b: DropTarget | null) =>
  a === b || (a !== null && b !== null && a.column === b.column && a.index === b.index);

/**
 * Where a card dropped at the pointer lands: the first card of the column
 * below the pointer (its middle, with the placeholder's room taken out of
 * the cards under it) gives the index; past them all, the column's end.
 */
export function dropTargetAt(
  board: HTMLElement,
  x: number,
  y: number,
  drag: Pick<DragState, "taskId" | "fromColumn">,
): DropTarget | null {
  const hit = document.elementFromPoint(x, y);
  const column = hit?.closest<HTMLElement>("[data-board-column]");
  if (!hit || !column || !board.contains(column)) return null;
  const key = column.dataset.boardColumn!;
  const count = Number(column.dataset.cardCount ?? "0");
  const placeholder = column.querySelector<HTMLElement>("[data-drop-placeholder]");
  const placeholderRect = placeholder?.getBoundingClientRect();
  const gap = 8;
  const cards = [...column.querySelectorAll<HTMLElement>("[data-card-index]")].filter(
    (card) => card.dataset.cardId !== drag.taskId,
  );
  for (const card of cards) {
    const rect = card.getBoundingClientRect();
    const shift = placeholderRect && placeholderRect.top < rect.top ? placeholderRect.height + gap : 0;
    if (rect.top - shift + rect.height / 2 > y) return ownSlot(key, Number(card.dataset.cardIndex), drag);
  }
  if (cards.length === 0) {
    const under = hit.closest<HTMLElement>("[data-card-index]");
    if (under) return ownSlot(key, Number(under.dataset.cardIndex), drag);
  }
  return ownSlot(key, count, drag);
}

/** The slot right below a card's own is its own slot. */
function ownSlot(column: string, index: number, drag: Pick<DragState, "taskId" | "fromColumn">): DropTarget {
  if (column !== drag.fromColumn) return { column, index };
  const own = document.querySelector<HTMLElement>(`[data-card-id="${CSS.escape(drag.taskId)}"]`);
  const ownIndex = own ? Number(own.dataset.cardIndex) : -1;
  return { column, index: ownIndex >= 0 && index === ownIndex + 1 ? ownIndex : index };
}

export interface CardDragOptions {
  enabled: boolean;
  isPending(taskId: string): boolean;
  onDrop(taskId: string, target: DropTarget, fromColumn: string): void;
}

/**
 * Pointer drag of cards: starts after 6 px, follows the pointer, ends on
 * release, cancels on blur. The board redraws only when the drop target
 * changes; `copy` is the floating copy's element, moved directly.
 */
export function useCardDrag(board: React.RefObject<HTMLElement | null>, options: CardDragOptions) {
  const [drag, setDrag] = useState<DragState | null>(null);
  const press = useRef<Press | null>(null);
  const dragRef = useRef<DragState | null>(null);
  const pointer = useRef({ x: 0, y: 0 });
  const copy = useRef<HTMLDivElement | null>(null);
  const justDropped = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  const finish = useCallback((drop: boolean) => {
    const current = dragRef.current;
    press.current = null;
    dragRef.current = null;
    document.documentElement.classList.remove(DRAGGING_CLASS);
    setDrag(null);
    if (!current) return;
    justDropped.current = true;
    setTimeout(() => (justDropped.current = false), 0);
    if (drop && current.target) latest.current.onDrop(current.taskId, current.target, current.fromColumn);
  }, []);

  useEffect(() => {
    const onMove = (event: PointerEvent) => {
      const start = press.current;
      if (!start || event.pointerId !== start.pointerId) return;
      let current = dragRef.current;
      if (!current) {
        if (Math.hypot(event.clientX - start.startX, event.clientY - start.startY) < DRAG_START_DISTANCE) return;
        document.documentElement.classList.add(DRAGGING_CLASS);
        window.getSelection()?.removeAllRanges();
        const { taskId, fromColumn, offsetX, offsetY, width, height } = start;
        current = { taskId, fromColumn, offsetX, offsetY, width, height, target: null };
      }
      pointer.current = { x: event.clientX, y: event.clientY };
      placeCopy(copy.current, pointer.current, current);
      const element = board.current;
      const target = element ? dropTargetAt(element, event.clientX, event.clientY, current) : null;
      if (dragRef.current === current && sameTarget(current.target, target)) return;
      dragRef.current = { ...current, target };
      setDrag(dragRef.current);
    };
    const onUp = (event: PointerEvent) => {
      if (press.current && event.pointerId === press.current.pointerId) finish(true);
    };
    const onCancel = () => finish(false);
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onCancel);
    window.addEventListener("blur", onCancel);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onCancel);
      window.removeEventListener("blur", onCancel);
      document.documentElement.classList.remove(DRAGGING_CLASS);
    };
  }, [board, finish]);

  /** To put on the floating copy: it starts at the pointer and then follows it. */
  const copyRef = useCallback((element: HTMLDivElement | null) => {
    copy.current = element;
    if (dragRef.current) placeCopy(element, pointer.current, dragRef.current);
  }, []);

  /** To spread on a card: a press may become a drag. */
  const pressCard = useCallback((taskId: string, column: string, event: ReactPointerEvent<HTMLElement>) => {
    const { enabled, isPending } = latest.current;
    if (!enabled || event.button !== 0 || isSelectModifier(event) || isPending(taskId)) return;
    if (event.pointerType === "touch" && !(event.target as Element).closest("[data-drag-handle]")) return;
    const rect = event.currentTarget.getBoundingClientRect();
    press.current = {
      taskId,
      fromColumn: column,
      pointerId: event.pointerId,
      startX: event.clientX,
      startY: event.clientY,
      offsetX: event.clientX - rect.left,
      offsetY: event.clientY - rect.top,
      width: rect.width,
      height: rect.height,
    };
  }, []);

  /** True right after a drag ended, so the click that follows it is not a selection. */
  const wasDragging = useCallback(() => justDropped.current, []);

  return { drag, copyRef, pressCard, wasDragging };
}

function placeCopy(
  element: HTMLElement | null,
  at: { x: number; y: number },
  drag: Pick<DragState, "offsetX" | "offsetY">,
) {
  if (element) element.style.transform = `translate(${at.x - drag.offsetX}px, ${at.y - drag.offsetY}px)`;
}
