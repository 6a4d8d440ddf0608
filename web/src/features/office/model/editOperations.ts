// The edit operations of the floor's furniture as pure functions of the item
// list: each answers the new full list (or null when it refuses), which the
// furniture saver then commits.
import {
  MAX_OFFICE_ITEMS,
  createOfficeItem,
  isWidgetType,
  newItemId,
  type NewItemOptions,
  type OfficeItem,
  type OfficeItemType,
  type Rect,
} from "./officeItems";
import { itemGeometryBounds } from "./furnitureBounds";

export type EditRoom = Rect & { id: string; canEdit: boolean };

const ROOM_MARGIN = 10;
const FURNITURE_GRID = 20;
const DUPLICATE_OFFSETS: Array<[number, number]> = [
  [20, 20],
  [-20, 20],
  [20, -20],
  [-20, -20],
  [40, 0],
  [0, 40],
];

const editable = (rooms: readonly EditRoom[], roomId: string | undefined) =>
  rooms.some((room) => room.id === roomId && room.canEdit);

export function canEditItem(item: OfficeItem, rooms: readonly EditRoom[]): boolean {
  return editable(rooms, item.teamId);
}

/** The item moved by (dx, dy) from where it stands. */
function shifted(item: OfficeItem, dx: number, dy: number): OfficeItem {
  return { ...item, x: item.x + dx, y: item.y + dy };
}

/**
 * The item placed inside an editable room, or null: into the given room when
 * its geometry fits there with the margin, else into the editable room holding
 * the centre of its geometry, pushed inside the margin (free positions snap to
 * the 20 grid).
 */
export function fitItemIntoRoom(
  item: OfficeItem,
  rooms: readonly EditRoom[],
  roomId?: string,
  snap = true,
): OfficeItem | null {
  const box = itemGeometryBounds(item);
  const inside = (room: Rect) =>
    box.x >= room.x + ROOM_MARGIN &&
    box.y >= room.y + ROOM_MARGIN &&
    box.x + box.w <= room.x + room.w - ROOM_MARGIN &&
    box.y + box.h <= room.y + room.h - ROOM_MARGIN;
  if (roomId) {
    const room = rooms.find((candidate) => candidate.id === roomId && candidate.canEdit);
    return room && inside(room) ? { ...item, teamId: room.id } : null;
  }
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  const room = rooms.find(
    (candidate) =>
      candidate.canEdit &&
      cx >= candidate.x &&
      cx <= candidate.x + candidate.w &&
      cy >= candidate.y &&
      cy <= candidate.y + candidate.h,
  );
  if (!room || box.w > room.w - 2 * ROOM_MARGIN || box.h > room.h - 2 * ROOM_MARGIN) return null;
  let dx = 0;
  let dy = 0;
  if (snap) {
    dx = Math.round(item.x / FURNITURE_GRID) * FURNITURE_GRID - item.x;
    dy = Math.round(item.y / FURNITURE_GRID) * FURNITURE_GRID - item.y;
  }
  const left = box.x + dx;
  const top = box.y + dy;
  dx += Math.max(room.x + ROOM_MARGIN - left, 0) - Math.max(left + box.w - (room.x + room.w - ROOM_MARGIN), 0);
  dy += Math.max(room.y + ROOM_MARGIN - top, 0) - Math.max(top + box.h - (room.y + room.h - ROOM_MARGIN), 0);
  return { ...shifted(item, dx, dy), teamId: room.id };
}

export function addItem(
  items: readonly OfficeItem[],
  rooms: readonly EditRoom[],
  type: OfficeItemType,
  x: number,
  y: number,
  options: NewItemOptions & { roomId?: string | null } = {},
): { items: OfficeItem[]; item: OfficeItem } | null {
  const roomId = options.roomId ?? options.teamId;
  if (isWidgetType(type) || !rooms.some((room) => room.canEdit) || !editable(rooms, roomId ?? undefined)) return null;
  const item = createOfficeItem(type, x, y, { ...options, teamId: roomId ?? undefined });
  return { items: [...items, item], item };
}

function replace(
  items: readonly OfficeItem[],
  rooms: readonly EditRoom[],
  id: string,
  change: (item: OfficeItem) => OfficeItem,
) {
  const item = items.find((candidate) => candidate.id === id);
  if (!item || !canEditItem(item, rooms)) return null;
  return items.map((candidate) => (candidate.id === id ? change(candidate) : candidate));
}

export function moveItem(items: readonly OfficeItem[], rooms: readonly EditRoom[], moved: OfficeItem) {
  const current = items.find((candidate) => candidate.id === moved.id);
  if (!current || !canEditItem(current, rooms) || !editable(rooms, moved.teamId)) return null;
  return items.map((candidate) => (candidate.id === moved.id ? moved : candidate));
}

export function removeItem(items: readonly OfficeItem[], rooms: readonly EditRoom[], id: string) {
  const item = items.find((candidate) => candidate.id === id);
  if (!item || !canEditItem(item, rooms)) return null;
  return items.filter((candidate) => candidate.id !== id);
}

export function rotateItem(items: readonly OfficeItem[], rooms: readonly EditRoom[], id: string) {
  return replace(items, rooms, id, (item) => {
    const rotation = ((item.rotation ?? 0) + 90) % 360;
    const { rotation: _dropped, ...rest } = item;
    return rotation === 0 ? rest : { ...rest, rotation: rotation as 90 | 180 | 270 };
  });
}

export function setAutoCall(items: readonly OfficeItem[], rooms: readonly EditRoom[], id: string, on: boolean) {
  return replace(items, rooms, id, (item) => {
    const { autoCall: _dropped, ...rest } = item;
    return on ? rest : { ...rest, autoCall: false };
  });
}

export function setZoneCapacity(items: readonly OfficeItem[], rooms: readonly EditRoom[], id: string, count: number) {
  return replace(items, rooms, id, (item) => {
    const [low, high] = item.type === "presentation" ? [4, 12] : [1, 6];
    return { ...item, capacity: Math.min(high, Math.max(low, Math.round(count))) };
  });
}

/** A copy beside the item, in its room, with new ids for it and its seats; null for widgets or a full layout. */
export function duplicateItem(items: readonly OfficeItem[], rooms: readonly EditRoom[], id: string) {
  const source = items.find((candidate) => candidate.id === id);
  if (!source || isWidgetType(source.type) || !canEditItem(source, rooms) || items.length >= MAX_OFFICE_ITEMS)
    return null;
  const copyId = newItemId(source.type);
  const {
    perspective: _p,
    viewElevation: _e,
    viewAngle: _a,
    seats,
    ...rest
  } = source as OfficeItem & {
    perspective?: unknown;
    viewElevation?: unknown;
    viewAngle?: unknown;
  };
  const copy: OfficeItem = {
    ...rest,
    id: copyId,
    ...(seats?.length
      ? { seats: seats.map((seat, index) => ({ ...seat, id: seat.id === source.id ? copyId : `${copyId}:${index}` })) }
      : {}),
  };
  let placed: OfficeItem | null = null;
  for (const [dx, dy] of DUPLICATE_OFFSETS) {
    const fitted = fitItemIntoRoom(shifted(copy, dx, dy), rooms);
    if (fitted && fitted.teamId === source.teamId && (fitted.x !== source.x || fitted.y !== source.y)) {
      placed = fitted;
      break;
    }
  }
  const item = placed ?? shifted(copy, 20, 20);
  return { items: [...items, item], item };
}

/** The offsets a room move may take: clamped so that every item of the room stays within ±8000. */
export function clampRoomMove(items: readonly OfficeItem[], roomId: string, dx: number, dy: number) {
  if (!Number.isFinite(dx) || !Number.isFinite(dy)) return null;
  const own = items.filter((item) => item.teamId === roomId);
  const clampAxis = (offset: number, values: number[]) =>
    values.length === 0 ? offset : Math.min(8000 - Math.max(...values), Math.max(-8000 - Math.min(...values), offset));
  return {
    dx: clampAxis(
      dx,
      own.map((item) => item.x),
    ),
    dy: clampAxis(
      dy,
      own.map((item) => item.y),
    ),
  };
}
