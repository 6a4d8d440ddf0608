// Edit mode of the flat styles: the floor stays, each editable item of the
// room shown gets a handle over it that carries it, and in the overview each
// room the user may curate gets a button that carries the whole room. What a
// drag shows is where a release saves it (snapped and checked as it goes).
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { EditorChrome } from "../editor/EditorChrome";
import { moveItemHandle, moveRoomHandle, type ItemHandleMove, type RoomHandleMove } from "../editor/handleMoves";
import type { RoomArea, View } from "../model/floorView";
import { itemFootprint, type OfficeItem } from "../model/officeItems";
import type { PlanPoint } from "../model/outlineHull";
import type { OfficeRuntime } from "../runtime/OfficeRuntime";
import { useEditSession } from "./FloorEditor";
import type { Floor } from "./useFloor";

/** Plan units an item handle travels before it carries the item. */
const ITEM_DRAG_THRESHOLD = 4;
/** Screen pixels a room button travels before it carries the room. */
const ROOM_DRAG_THRESHOLD = 4;

type HandleDrag =
  | { kind: "item"; item: OfficeItem; grab: PlanPoint; start: PlanPoint; move: ItemHandleMove | null }
  | { kind: "room"; roomId: string; startX: number; startY: number; move: RoomHandleMove | null };

export type InPlaceEditorProps = {
  runtime: OfficeRuntime;
  floor: Floor;
  /** The items drawn on the floor now, whose editable ones get handles. */
  items: readonly OfficeItem[];
  /** The room areas of the overview; empty outside it. */
  overviewAreas: readonly RoomArea[];
  view: View;
  /** The items as a drag moves them, shown by the floor in place of the stored ones; null when nothing moves. */
  onPreview: (moved: OfficeItem[] | null) => void;
};

export function InPlaceEditor({ runtime, floor, items, overviewAreas, view, onPreview }: InPlaceEditorProps) {
  const t = useTranslate();
  const session = useEditSession(runtime, floor);
  const { layout, select, setFurnishing } = session;
  const frame = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<HandleDrag | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const overview = overviewAreas.length > 0;
  const activeRoomId = runtime.room?.id ?? null;

  // The flat styles furnish the room they show.
  useEffect(() => setFurnishing(activeRoomId), [activeRoomId, setFurnishing]);
  const previewRef = useRef(onPreview);
  previewRef.current = onPreview;
  useEffect(() => () => previewRef.current(null), []);

  const cancel = () => {
    setDrag(null);
    onPreview(null);
  };
  useEffect(() => {
    if (!drag) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      setDrag(null);
      previewRef.current(null);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [drag]);

  const toPlan = (event: ReactPointerEvent): PlanPoint => {
    const box = frame.current!.getBoundingClientRect();
    return {
      x: (event.clientX - box.left - view.ox) / view.scale,
      y: (event.clientY - box.top - view.oy) / view.scale,
    };
  };
  const plan = { x: view.left, y: view.top, w: view.floorW, h: view.floorH };
  const capture = (event: ReactPointerEvent) => {
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setMessage(null);
  };

  const pressItem = (event: ReactPointerEvent, item: OfficeItem) => {
    if (event.button !== 0) return;
    capture(event);
    select(item.id);
    const start = toPlan(event);
    setDrag({ kind: "item", item, grab: { x: start.x - item.x, y: start.y - item.y }, start, move: null });
  };
  const pressRoom = (event: ReactPointerEvent, roomId: string) => {
    if (event.button !== 0) return;
    capture(event);
    setDrag({ kind: "room", roomId, startX: event.clientX, startY: event.clientY, move: null });
  };

  const onMove = (event: ReactPointerEvent) => {
    if (!drag) return;
    if (drag.kind === "item") {
      const pointer = toPlan(event);
      if (!drag.move && Math.hypot(pointer.x - drag.start.x, pointer.y - drag.start.y) <= ITEM_DRAG_THRESHOLD) return;
      const move = moveItemHandle(drag.item, pointer, drag.grab, plan, layout.rooms);
      setDrag({ ...drag, move });
      onPreview([move.shown]);
      return;
    }
    const px = event.clientX - drag.startX;
    const py = event.clientY - drag.startY;
    if (!drag.move && Math.hypot(px, py) < ROOM_DRAG_THRESHOLD) return;
    const room = layout.rooms.find((candidate) => candidate.id === drag.roomId);
    if (!room) return cancel();
    const move = moveRoomHandle(room, px / view.scale, py / view.scale, layout.rooms);
    setDrag({ ...drag, move });
    setMessage(move.message);
    onPreview(
      floor.items
        .filter((item) => item.teamId === room.id)
        .map((item) => ({ ...item, x: item.x + move.dx, y: item.y + move.dy })),
    );
  };

  const onRelease = () => {
    const current = drag;
    cancel();
    if (!current?.move) return;
    if (current.kind === "item") {
      const { placed } = current.move;
      if (!placed) return setMessage("users.officeItemNotSaved");
      if (placed.x !== current.item.x || placed.y !== current.item.y) void layout.moveItem(placed);
      return;
    }
    const { move } = current;
    if (move.saves) void layout.moveRoom(current.roomId, move.dx, move.dy);
    else if (move.message === "users.officeRoomOverlap") setMessage("users.officeRoomNotSaved");
  };

  const handlers = { onPointerMove: onMove, onPointerUp: onRelease, onPointerCancel: cancel };
  const page = (x: number, y: number) => ({ left: view.ox + x * view.scale, top: view.oy + y * view.scale });
  const carried = drag?.kind === "item" ? drag.move : null;

  return (
    <div
      ref={frame}
      className="pointer-events-none absolute inset-0 z-10"
      data-testid="office-inplace-editor"
      data-plan-scale={view.scale}
    >
      {overview
        ? null
        : items
            .filter((item) => item.teamId === activeRoomId && layout.canEditItem(item))
            .map((stored) => {
              const dragged = carried && drag?.kind === "item" && drag.item.id === stored.id;
              const item = dragged ? carried.shown : stored;
              const box = itemFootprint(item);
              const selected = session.selectedId === stored.id;
              return (
                <button
                  key={stored.id}
                  type="button"
                  className={`office-item-handle pointer-events-auto absolute cursor-move touch-none rounded-md border-[#7664ba] hover:border hover:bg-[#b9a5ed]/10 ${selected ? "border-[3px]" : ""} ${dragged && !carried.placed ? "border-dashed border-rose-600" : ""}`}
                  style={{ ...page(box.x, box.y), width: box.w * view.scale, height: box.h * view.scale }}
                  data-item-id={stored.id}
                  data-placeable={dragged ? String(!!carried.placed) : undefined}
                  aria-label={t("users.officeItemAria", { name: session.label(stored) })}
                  aria-pressed={selected}
                  onPointerDown={(event) => pressItem(event, stored)}
                  {...handlers}
                />
              );
            })}
      {overviewAreas
        .filter((area) => layout.rooms.some((room) => room.id === area.teamId && room.canEdit))
        .map((area) => {
          const shift = drag?.kind === "room" && drag.roomId === area.teamId && drag.move ? drag.move : null;
          const corner = page(area.x + area.w + (shift?.dx ?? 0), area.y + (shift?.dy ?? 0));
          return (
            <button
              key={area.teamId}
              type="button"
              className="pointer-events-auto absolute flex h-8 w-8 -translate-x-full cursor-move touch-none items-center justify-center rounded-full bg-white text-slate-700 shadow"
              style={{ left: corner.left - 6, top: corner.top + 6 }}
              data-room-id={area.teamId}
              aria-label={t("users.officeMoveRoom", { name: area.name })}
              onPointerDown={(event) => pressRoom(event, area.teamId)}
              {...handlers}
            >
              ✥
            </button>
          );
        })}
      <EditorChrome toolbar={session.toolbar(() => (overview ? null : centreOf(plan)))} message={message} />
    </div>
  );
}

const centreOf = (plan: { x: number; y: number; w: number; h: number }): PlanPoint => ({
  x: plan.x + plan.w / 2,
  y: plan.y + plan.h / 2,
});
