// Rooms on the shared floor: their walls, the doors between them and to the
// outside, the finish of each wall, and the placement rule for a rectangle.
import type { OfficeItem, Rect } from "./officeItems";
import { itemGeometryBounds } from "./furnitureBounds";

export type FloorRoom = Rect & { id: string; icon?: string; wallArtwork?: string };
export type Side = "north" | "west" | "east" | "south";
export type WallSegment = { side: Side; start: number; end: number; neighbor: string | null };
export type Door = { side: Side; start: number; width: number; neighbor: string | null; leaf: boolean };

export const DOOR_WIDTH = 44;
const DOOR_MARGIN = 20;
const MIN_DOOR_STRETCH = DOOR_WIDTH + 2 * DOOR_MARGIN;

/** The line of a side: its fixed coordinate and its extent along the other axis. */
function sideLine(room: Rect, side: Side): { at: number; low: number; high: number } {
  switch (side) {
    case "north":
      return { at: room.y, low: room.x, high: room.x + room.w };
    case "south":
      return { at: room.y + room.h, low: room.x, high: room.x + room.w };
    case "west":
      return { at: room.x, low: room.y, high: room.y + room.h };
    case "east":
      return { at: room.x + room.w, low: room.y, high: room.y + room.h };
  }
}

const OPPOSITE: Record<Side, Side> = { north: "south", south: "north", west: "east", east: "west" };
const SIDES: Side[] = ["north", "west", "east", "south"];

/** Where a neighbour touches the given side of a room, as a stretch. */
function sharedStretch(room: Rect, side: Side, other: Rect): [number, number] | null {
  const mine = sideLine(room, side);
  const theirs = sideLine(other, OPPOSITE[side]);
  if (mine.at !== theirs.at) return null;
  const low = Math.max(mine.low, theirs.low);
  const high = Math.min(mine.high, theirs.high);
  return high > low ? [low, high] : null;
}

/** Every side of the room cut at the stretches where neighbours touch it; east and south shared stretches belong to the neighbour. */
export function roomWalls(room: FloorRoom, rooms: readonly FloorRoom[]): WallSegment[] {
  const segments: WallSegment[] = [];
  for (const side of SIDES) {
    const line = sideLine(room, side);
    const shared = rooms
      .filter((other) => other.id !== room.id)
      .flatMap((other) => {
        const stretch = sharedStretch(room, side, other);
        return stretch ? [{ start: stretch[0], end: stretch[1], neighbor: other.id }] : [];
      })
      .sort((a, b) => a.start - b.start);
    let cursor = line.low;
    for (const stretch of shared) {
      if (stretch.start > cursor) segments.push({ side, start: cursor, end: stretch.start, neighbor: null });
      if (side === "north" || side === "west") segments.push({ side, ...stretch });
      cursor = Math.max(cursor, stretch.end);
    }
    if (cursor < line.high) segments.push({ side, start: cursor, end: line.high, neighbor: null });
  }
  return segments;
}

/** Where a door of the standard width starts on a stretch: centred, on the 20 grid, 20 from each end. */
export function doorStart(low: number, high: number): number {
  return Math.max(
    Math.ceil((low + DOOR_MARGIN) / 20) * 20,
    Math.min(
      Math.round((low + high - DOOR_WIDTH) / 2 / 20) * 20,
      Math.floor((high - DOOR_MARGIN - DOOR_WIDTH) / 20) * 20,
    ),
  );
}

/** The doors of every room: one per shared stretch long enough, and one to the outside on the longest free wall. */
export function roomDoors(rooms: readonly FloorRoom[]): Map<string, Door[]> {
  const sorted = [...rooms].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const doors = new Map<string, Door[]>(sorted.map((room) => [room.id, []]));
  sorted.forEach((room, index) => {
    for (const other of sorted.slice(index + 1)) {
      for (const side of SIDES) {
        const stretch = sharedStretch(room, side, other);
        if (!stretch || stretch[1] - stretch[0] < MIN_DOOR_STRETCH) continue;
        const start = doorStart(stretch[0], stretch[1]);
        const otherSide = OPPOSITE[side];
        doors.get(room.id)!.push({ side, start, width: DOOR_WIDTH, neighbor: other.id, leaf: leafSide(side) });
        doors
          .get(other.id)!
          .push({ side: otherSide, start, width: DOOR_WIDTH, neighbor: room.id, leaf: leafSide(otherSide) });
      }
    }
  });
  for (const room of sorted) {
    const free = freeSegments(room, sorted)
      .filter((segment) => segment.end - segment.start >= MIN_DOOR_STRETCH)
      .sort((a, b) => Number(b.side === "south") - Number(a.side === "south") || b.end - b.start - (a.end - a.start));
    const best = free[0];
    if (best)
      doors.get(room.id)!.push({
        side: best.side,
        start: doorStart(best.start, best.end),
        width: DOOR_WIDTH,
        neighbor: null,
        leaf: true,
      });
  }
  return doors;
}

function leafSide(side: Side): boolean {
  return side === "north" || side === "west";
}

/** The stretches of every side that touch no neighbour. */
function freeSegments(room: FloorRoom, rooms: readonly FloorRoom[]): WallSegment[] {
  return roomWalls(room, rooms).filter((segment) => segment.neighbor === null);
}

export type WallFinish = "solid" | "glass" | "wood";

const SOLID_ICONS = new Set(["archive", "box", "microscope", "heart", "wrench", "audio"]);
const GLASS_ICONS = new Set(["users", "graduation"]);
const WOOD_WEST_ICONS = new Set(["coffee", "armchair", "leaf", "book", "gamepad"]);

/** The finish of one wall segment of a room. */
export function wallFinish(room: FloorRoom, segment: WallSegment, rooms: readonly FloorRoom[]): WallFinish {
  const neighbour = segment.neighbor ? rooms.find((other) => other.id === segment.neighbor) : undefined;
  // The decoration "none" is what the appearance editor stores for a room without one.
  const solidRoom = (candidate: FloorRoom | undefined) =>
    !!candidate &&
    ((!!candidate.wallArtwork && candidate.wallArtwork !== "none") || SOLID_ICONS.has(candidate.icon ?? ""));
  if (solidRoom(room) || solidRoom(neighbour)) return "solid";
  if (segment.side === "north" || (segment.side === "south" && neighbour)) return "solid";
  if (neighbour) return GLASS_ICONS.has(room.icon ?? "") || GLASS_ICONS.has(neighbour.icon ?? "") ? "glass" : "wood";
  return segment.side === "west" && WOOD_WEST_ICONS.has(room.icon ?? "") ? "wood" : "glass";
}

function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

function contains(outer: Rect, inner: Rect, margin: number): boolean {
  return (
    inner.x >= outer.x + margin &&
    inner.y >= outer.y + margin &&
    inner.x + inner.w <= outer.x + outer.w - margin &&
    inner.y + inner.h <= outer.y + outer.h - margin
  );
}

/** Whether a room may stand at this rectangle: on the 100 grid, inside the plan, over no other room, around its items' geometry. */
export function isValidRoomRect(
  rect: FloorRoom,
  rooms: readonly FloorRoom[],
  items: readonly OfficeItem[],
  skipItems = false,
): boolean {
  const values = [rect.x, rect.y, rect.w, rect.h];
  if (!values.every((value) => Number.isFinite(value) && value % 100 === 0)) return false;
  if (Math.abs(rect.x) > 8000 || Math.abs(rect.y) > 8000) return false;
  if (rect.w < 200 || rect.h < 200 || rect.w > 10000 || rect.h > 10000) return false;
  if (rooms.some((other) => other.id !== rect.id && overlaps(rect, other))) return false;
  if (skipItems) return true;
  return items.filter((item) => item.teamId === rect.id).every((item) => contains(rect, itemGeometryBounds(item), 10));
}

export function rectContainsPoint(rect: Rect, x: number, y: number): boolean {
  return x >= rect.x && x <= rect.x + rect.w && y >= rect.y && y <= rect.y + rect.h;
}

/** The rectangle around all rooms; the default plan box when there are none. */
export function roomsBounds(rooms: readonly Rect[]): Rect {
  if (rooms.length === 0) return { x: 0, y: 0, w: 1100, h: 780 };
  const x = Math.min(...rooms.map((room) => room.x));
  const y = Math.min(...rooms.map((room) => room.y));
  return {
    x,
    y,
    w: Math.max(...rooms.map((room) => room.x + room.w)) - x,
    h: Math.max(...rooms.map((room) => room.y + room.h)) - y,
  };
}

/** A door opening's plan point on its wall (its centre). */
export function doorCentre(room: Rect, door: Door): { x: number; y: number } {
  const line = sideLine(room, door.side);
  const along = door.start + door.width / 2;
  return door.side === "north" || door.side === "south" ? { x: along, y: line.at } : { x: line.at, y: along };
}
