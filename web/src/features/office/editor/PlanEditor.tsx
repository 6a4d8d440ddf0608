// The plan editor: the whole space as a flat plan on a 1 m grid, where rooms
// are moved and resized and furniture is moved and resized by dragging.
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { EditorChrome } from "./EditorChrome";
import { fitItemIntoRoom, type EditRoom } from "../model/editOperations";
import { itemFootprint, itemPivot, type OfficeItem } from "../model/officeItems";
import { isValidRoomRect, roomDoors, roomWalls, roomsBounds, type Side } from "../model/roomGeometry";
import { createFurnitureOutlines, type FurnitureOutlines } from "../scene/furnitureOutlines";
import { resizedItem } from "./handleMoves";
import { proposeRoom } from "./planSnapping";

export type PlanRoom = EditRoom & { name: string; floorColor: string };
export type PlanCamera = { x: number; y: number; scale: number };

type Drag = {
  kind: "floor" | "room" | "item";
  id: string;
  resize: boolean;
  startX: number;
  startY: number;
  moved: boolean;
  camera: PlanCamera;
};
type Preview = { room?: PlanRoom | null; item?: OfficeItem };

export type PlanEditorProps = {
  rooms: readonly PlanRoom[];
  items: readonly OfficeItem[];
  selectedItemId: string | null;
  activeRoomId: string | null;
  toolbar?: ReactNode;
  saveRoomBounds: (room: PlanRoom) => Promise<boolean>;
  moveItem: (item: OfficeItem) => Promise<boolean> | void;
  onSelectRoom: (roomId: string) => void;
  onSelectItem: (itemId: string | null) => void;
  label: (item: OfficeItem) => string;
};

const OUTLINE_STROKE = { stroke: "#4a4338", strokeOpacity: 0.45, strokeWidth: 0.7 } as const;
const RESIZABLE = new Set(["desk", "lounge", "cafe", "armchair", "plant"]);
const DRAG_THRESHOLD = 4;
export const INITIAL_CAMERA: PlanCamera = { x: 40, y: 70, scale: 0.7 };

/** The camera that frames every room in a view of this size. */
export function fitCamera(rooms: readonly EditRoom[], width: number, height: number): PlanCamera {
  if (rooms.length === 0 || width <= 0 || height <= 0) return INITIAL_CAMERA;
  const bounds = roomsBounds(rooms);
  const scale = Math.min(1.5, Math.max(0.1, Math.min((width - 100) / bounds.w, (height - 160) / bounds.h)));
  return {
    scale,
    x: width / 2 - (bounds.x + bounds.w / 2) * scale,
    y: height / 2 - (bounds.y + bounds.h / 2) * scale,
  };
}

function zoomAt(camera: PlanCamera, factor: number, px: number, py: number): PlanCamera {
  const scale = Math.min(3, Math.max(0.1, camera.scale * factor));
  const applied = scale / camera.scale;
  return { scale, x: px - (px - camera.x) * applied, y: py - (py - camera.y) * applied };
}

function wallLine(room: EditRoom, side: Side, start: number, end: number) {
  switch (side) {
    case "north":
      return { x1: start, y1: room.y, x2: end, y2: room.y };
    case "south":
      return { x1: start, y1: room.y + room.h, x2: end, y2: room.y + room.h };
    case "west":
      return { x1: room.x, y1: start, x2: room.x, y2: end };
    case "east":
      return { x1: room.x + room.w, y1: start, x2: room.x + room.w, y2: end };
  }
}

export function PlanEditor(props: PlanEditorProps) {
  const {
    rooms,
    items,
    selectedItemId,
    activeRoomId,
    toolbar,
    saveRoomBounds,
    moveItem,
    onSelectRoom,
    onSelectItem,
    label,
  } = props;
  const t = useTranslate();
  const frame = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [camera, setCamera] = useState<PlanCamera>(INITIAL_CAMERA);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [preview, setPreview] = useState<Preview>({});
  const [message, setMessage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [hover, setHover] = useState<string | null>(null);
  const [outlines] = useState(createFurnitureOutlines);

  const fit = useCallback(() => setCamera(fitCamera(rooms, size.width, size.height)), [rooms, size]);
  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setSize({ width: element.clientWidth, height: element.clientHeight }));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  // Framed on mount and on resize only, not while rooms move.
  const roomsRef = useRef(rooms);
  roomsRef.current = rooms;
  useEffect(() => {
    if (size.width > 0) setCamera(fitCamera(roomsRef.current, size.width, size.height));
  }, [size.width, size.height]);

  // A drag whose room or item changed meanwhile is dropped; Escape ends a drag without saving.
  useEffect(() => {
    if (!drag) return;
    const exists =
      drag.kind === "floor" || (drag.kind === "room" ? rooms : items).some((entry) => entry.id === drag.id);
    if (!exists) {
      setDrag(null);
      setPreview({});
    }
  }, [drag, rooms, items]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !drag) return;
      event.stopPropagation();
      setDrag(null);
      setPreview({});
      setMessage(null);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [drag]);

  const roomOf = (id: string | undefined) => rooms.find((room) => room.id === id);
  const begin = (event: ReactPointerEvent, kind: Drag["kind"], id: string, resize = false) => {
    if (event.button !== 0 && event.button !== 1) return;
    event.stopPropagation();
    if (kind === "room") onSelectRoom(id);
    if (kind === "item") {
      const item = items.find((candidate) => candidate.id === id);
      if (item?.teamId) onSelectRoom(item.teamId);
      onSelectItem(id);
    } else onSelectItem(null);
    if (saving) return;
    const ownerRoom =
      kind === "room" ? roomOf(id) : kind === "item" ? roomOf(items.find((item) => item.id === id)?.teamId) : null;
    if (kind !== "floor" && !ownerRoom?.canEdit) return;
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    setMessage(null);
    setDrag({ kind, id, resize, startX: event.clientX, startY: event.clientY, moved: false, camera });
  };

  const onMove = (event: ReactPointerEvent) => {
    if (!drag) return;
    const px = event.clientX - drag.startX;
    const py = event.clientY - drag.startY;
    if (!drag.moved && Math.hypot(px, py) < DRAG_THRESHOLD) return;
    if (!drag.moved) setDrag({ ...drag, moved: true });
    const dx = px / camera.scale;
    const dy = py / camera.scale;
    if (drag.kind === "floor") return setCamera({ ...drag.camera, x: drag.camera.x + px, y: drag.camera.y + py });
    if (drag.kind === "room") {
      const room = roomOf(drag.id)!;
      const proposal = proposeRoom(
        drag.resize ? { ...room, w: room.w + dx, h: room.h + dy } : { ...room, x: room.x + dx, y: room.y + dy },
        drag.resize,
        rooms,
        items,
      );
      setMessage(proposal.message);
      setPreview({ room: proposal.room ? { ...room, ...proposal.room } : null });
      return;
    }
    const item = items.find((candidate) => candidate.id === drag.id)!;
    const changed = drag.resize ? resizedItem(item, dx, dy) : { ...item, x: item.x + dx, y: item.y + dy };
    const shown = fitItemIntoRoom(changed, rooms, drag.resize ? item.teamId : undefined, false) ?? changed;
    setPreview({ item: shown });
  };

  const onUp = async () => {
    const current = drag;
    const shown = preview;
    setDrag(null);
    setPreview({});
    if (!current?.moved || current.kind === "floor") return;
    if (current.kind === "room") {
      const room = roomOf(current.id);
      const proposed = shown.room;
      if (!room?.canEdit || !proposed) return;
      if (!isValidRoomRect(proposed, rooms, current.resize ? items : [], !current.resize)) {
        setMessage("users.officeRoomNotSaved");
        return;
      }
      setMessage(null);
      setSaving(true);
      try {
        await saveRoomBounds(proposed);
      } finally {
        setSaving(false);
      }
      return;
    }
    const item = items.find((candidate) => candidate.id === current.id);
    if (!item || !shown.item) return;
    const placed = fitItemIntoRoom(shown.item, rooms, current.resize ? item.teamId : undefined, true);
    if (!placed) {
      setMessage("users.officeItemNotSaved");
      return;
    }
    setMessage(null);
    if (placed.teamId) onSelectRoom(placed.teamId);
    await moveItem(placed);
  };

  const onWheel = (event: React.WheelEvent) => {
    event.preventDefault();
    if (event.ctrlKey || event.metaKey) {
      const rect = frame.current!.getBoundingClientRect();
      setCamera(zoomAt(camera, Math.exp(-event.deltaY * 0.01), event.clientX - rect.left, event.clientY - rect.top));
    } else setCamera({ ...camera, x: camera.x - event.deltaX, y: camera.y - event.deltaY });
  };

  const movingRoom = shownRoom(preview.room, drag);
  const shownRooms = rooms.map((room) => (movingRoom && movingRoom.id === room.id ? movingRoom : room));
  const shiftOf = (item: OfficeItem) => {
    if (!movingRoom || item.teamId !== movingRoom.id || drag?.resize) return { dx: 0, dy: 0 };
    const original = roomOf(movingRoom.id)!;
    return { dx: movingRoom.x - original.x, dy: movingRoom.y - original.y };
  };
  const doors = roomDoors(shownRooms);
  const px = (pixels: number) => pixels / camera.scale;

  return (
    <div
      ref={frame}
      className="absolute inset-0 overflow-hidden bg-[#f4f2ed]"
      data-testid="office-plan-editor"
      onWheel={onWheel}
      onPointerMove={onMove}
      onPointerUp={() => void onUp()}
      onPointerCancel={() => {
        setDrag(null);
        setPreview({});
      }}
    >
      <svg
        className="absolute inset-0 h-full w-full"
        onPointerDown={(event) => begin(event, "floor", "floor")}
        role="application"
        aria-label={t("users.officePlanLabel")}
      >
        <defs>
          <pattern id="office-plan-grid" width={100} height={100} patternUnits="userSpaceOnUse">
            <path d="M 100 0 L 0 0 0 100" fill="none" stroke="#d8d5ce" strokeWidth={0.65} />
          </pattern>
        </defs>
        <g transform={`translate(${camera.x} ${camera.y}) scale(${camera.scale})`}>
          <rect x={-20000} y={-20000} width={40000} height={40000} fill="url(#office-plan-grid)" />
          {shownRooms.map((room) => (
            <g key={room.id} data-room-id={room.id} data-room-rect={`${room.x},${room.y},${room.w},${room.h}`}>
              <rect
                x={room.x}
                y={room.y}
                width={room.w}
                height={room.h}
                fill={room.floorColor || "#faf8f4"}
                opacity={0.65}
                role="button"
                tabIndex={0}
                aria-label={`${t("users.officeSelectRoom")}${room.name}`}
                onPointerDown={(event) => begin(event, "room", room.id)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") onSelectRoom(room.id);
                }}
              />
              {roomWalls(room, shownRooms).map((segment, index) => (
                <line
                  key={index}
                  {...wallLine(room, segment.side, segment.start, segment.end)}
                  stroke={room.id === activeRoomId || segment.neighbor === activeRoomId ? "#9583c9" : "#b3ab9d"}
                  strokeWidth={10}
                />
              ))}
              {(doors.get(room.id) ?? []).map((door, index) => (
                <line
                  key={`door-${index}`}
                  {...wallLine(room, door.side, door.start, door.start + door.width)}
                  stroke={door.neighbor ? "#8c6f45" : "#8eb9c1"}
                  strokeWidth={12}
                  data-door={door.neighbor ? "inner" : "outside"}
                />
              ))}
              <rect x={room.x + 10} y={room.y + 10} width={room.w - 20} height={px(34)} fill="#f1ede6" />
              <text
                x={room.x + 20 + (room.canEdit ? px(26) : 0)}
                y={room.y + 10 + px(22)}
                fontSize={px(14)}
                fill="#3b352c"
              >
                {room.name}
              </text>
              {room.canEdit ? (
                <>
                  <text
                    x={room.x + 16}
                    y={room.y + 10 + px(23)}
                    fontSize={px(18)}
                    className="cursor-move"
                    role="button"
                    aria-label={`${t("users.officeGripRoom")}${room.name}`}
                    onPointerDown={(event) => begin(event, "room", room.id)}
                  >
                    ⠿
                  </text>
                  <rect
                    x={room.x + room.w - px(12)}
                    y={room.y + room.h - px(12)}
                    width={px(12)}
                    height={px(12)}
                    fill="#7664ba"
                    className="cursor-nwse-resize"
                    role="button"
                    aria-label={`${t("users.officeResize")}${room.name}`}
                    onPointerDown={(event) => begin(event, "room", room.id, true)}
                  />
                </>
              ) : null}
            </g>
          ))}
          {items.map((stored) => {
            const base = preview.item && preview.item.id === stored.id ? preview.item : stored;
            const { dx, dy } = shiftOf(base);
            const item = { ...base, x: base.x + dx, y: base.y + dy };
            const box = itemFootprint(item);
            const grow = Math.max(0, px(28) - Math.min(box.w, box.h)) / 2;
            const selected = item.id === selectedItemId;
            const editable = !!roomOf(stored.teamId)?.canEdit;
            return (
              <g key={item.id} data-item-id={item.id} data-item-box={`${box.x},${box.y},${box.w},${box.h}`}>
                <ItemOutline item={item} outlines={outlines} />
                <rect
                  x={box.x - grow}
                  y={box.y - grow}
                  width={box.w + 2 * grow}
                  height={box.h + 2 * grow}
                  fill={hover === item.id ? "#b9a5ed" : "transparent"}
                  fillOpacity={hover === item.id ? 0.12 : 0}
                  stroke={selected ? "#7664ba" : hover === item.id ? "#7664ba" : "none"}
                  strokeWidth={selected ? 3 : 1}
                  role="button"
                  aria-label={t("users.officeItemAria", { name: label(item) })}
                  aria-pressed={selected}
                  onPointerEnter={() => setHover(item.id)}
                  onPointerLeave={() => setHover(null)}
                  onPointerDown={(event) => begin(event, "item", item.id)}
                />
                {selected && editable && RESIZABLE.has(item.type) && !item.rotation ? (
                  <rect
                    x={box.x + box.w - px(11)}
                    y={box.y + box.h - px(11)}
                    width={px(22)}
                    height={px(22)}
                    rx={px(5)}
                    fill="#ffffff"
                    stroke="#7664ba"
                    strokeWidth={px(1.5)}
                    role="button"
                    aria-label={`${t("users.officeResize")}${label(item)}`}
                    onPointerDown={(event) => begin(event, "item", item.id, true)}
                  />
                ) : null}
              </g>
            );
          })}
        </g>
      </svg>
      <EditorChrome toolbar={toolbar} message={message} />
      <div className="absolute bottom-3 right-3 flex items-center gap-1 rounded bg-white/90 p-1 text-xs shadow">
        <button
          type="button"
          className="px-2"
          aria-label={t("users.officeZoomOut")}
          onClick={() => setCamera(zoomAt(camera, 1 / 1.2, size.width / 2, size.height / 2))}
        >
          −
        </button>
        <span>{Math.round(camera.scale * 100)}%</span>
        <button
          type="button"
          className="px-2"
          aria-label={t("users.officeZoomIn")}
          onClick={() => setCamera(zoomAt(camera, 1.2, size.width / 2, size.height / 2))}
        >
          +
        </button>
        <button type="button" className="px-2" onClick={fit}>
          {t("users.officeZoomReset")}
        </button>
      </div>
      <p className="absolute bottom-3 left-3 text-xs text-slate-600">{t("users.officePlanHint")}</p>
    </div>
  );
}

function shownRoom(room: PlanRoom | null | undefined, drag: Drag | null): PlanRoom | null {
  return drag?.kind === "room" && room ? room : null;
}

/** The item drawn as the outlines of its model's parts, or as its footprint where it has no model. */
function ItemOutline({ item, outlines }: { item: OfficeItem; outlines: FurnitureOutlines }) {
  const parts = outlines.outlineOf(item);
  if (!parts) {
    const box = itemFootprint(item);
    return <rect {...{ x: box.x, y: box.y, width: box.w, height: box.h }} rx={4} fill="none" {...OUTLINE_STROKE} />;
  }
  const pivot = itemPivot(item);
  return (
    <g transform={`translate(${pivot.x} ${pivot.y})`} data-outline-parts={parts.length}>
      {parts.map((part, index) => (
        <polygon
          key={index}
          points={part.points.map((point) => `${point.x},${point.y}`).join(" ")}
          fill={part.color}
          {...OUTLINE_STROKE}
        />
      ))}
    </g>
  );
}
