// Where a dragged room lands: moves and resizes snap to the 100 grid and to
// the edges of neighbouring rooms, and the room rule decides what may stay.
import type { OfficeItem } from "../model/officeItems";
import { isValidRoomRect, type FloorRoom } from "../model/roomGeometry";

const ROOM_GRID = 100;
/** A door's width plus two furniture-grid steps: the shortest shared edge that counts as touching. */
const MIN_CONTACT = 84;

const round = (value: number) => Math.round(value / ROOM_GRID) * ROOM_GRID;
const overlapLength = (a0: number, a1: number, b0: number, b1: number) => Math.min(a1, b1) - Math.max(a0, b0);

function rounded(room: FloorRoom): FloorRoom {
  return { ...room, x: round(room.x), y: round(room.y), w: round(room.w), h: round(room.h) };
}

/** A moved room: rounded to the grid, then pulled edge to edge against a neighbour within one grid step. */
export function snapRoomMove(proposed: FloorRoom, rooms: readonly FloorRoom[]): FloorRoom {
  const base = rounded(proposed);
  const others = rooms.filter((room) => room.id !== base.id);
  const candidates: FloorRoom[] = [];
  const near = (value: number, target: number) => value % ROOM_GRID === 0 && Math.abs(value - target) <= ROOM_GRID;
  for (const other of others) {
    if (overlapLength(base.y, base.y + base.h, other.y, other.y + other.h) >= MIN_CONTACT)
      for (const x of [other.x + other.w, other.x - base.w]) if (near(x, base.x)) candidates.push({ ...base, x });
    if (overlapLength(base.x, base.x + base.w, other.x, other.x + other.w) >= MIN_CONTACT)
      for (const y of [other.y + other.h, other.y - base.h]) if (near(y, base.y)) candidates.push({ ...base, y });
  }
  const distance = (room: FloorRoom) => Math.hypot(room.x - base.x, room.y - base.y);
  candidates.sort((a, b) => distance(a) - distance(b) || a.y - b.y || a.x - b.x);
  return candidates.find((room) => isValidRoomRect(room, rooms, [], true)) ?? base;
}

/** A resized room: rounded, then grown or shrunk to touch a neighbour on its right or bottom when it can. */
export function snapRoomResize(
  proposed: FloorRoom,
  rooms: readonly FloorRoom[],
  items: readonly OfficeItem[],
): FloorRoom {
  const base = rounded(proposed);
  const others = rooms.filter((room) => room.id !== base.id);
  const near = (value: number, target: number) =>
    value > 0 && value % ROOM_GRID === 0 && Math.abs(value - target) <= ROOM_GRID;
  const widths = [base.w, ...others.map((room) => room.x - base.x).filter((w) => near(w, base.w))];
  const heights = [base.h, ...others.map((room) => room.y - base.y).filter((h) => near(h, base.h))];
  let best: { room: FloorRoom; contacts: number; change: number } | null = null;
  for (const w of widths)
    for (const h of heights) {
      const room = { ...base, w, h };
      const right = others.some(
        (other) =>
          other.x === room.x + w && overlapLength(room.y, room.y + h, other.y, other.y + other.h) >= MIN_CONTACT,
      );
      const bottom = others.some(
        (other) =>
          other.y === room.y + h && overlapLength(room.x, room.x + w, other.x, other.x + other.w) >= MIN_CONTACT,
      );
      if (!right && !bottom) continue;
      if ((w !== base.w && !right) || (h !== base.h && !bottom)) continue;
      if (!isValidRoomRect(room, rooms, items)) continue;
      const contacts = Number(right) + Number(bottom);
      const change = Math.abs(w - base.w) + Math.abs(h - base.h);
      if (
        !best ||
        contacts > best.contacts ||
        (contacts === best.contacts &&
          (change < best.change ||
            (change === best.change && (w < best.room.w || (w === best.room.w && h < best.room.h)))))
      )
        best = { room, contacts, change };
    }
  return best?.room ?? base;
}

export type RoomProposal = { room: FloorRoom | null; message: string | null };

/**
 * What a drag proposes for a room: null with the limits message when it breaks
 * the room rule regardless of other rooms, else the room, with the overlap
 * message while it lies over another room.
 */
export function proposeRoom(
  proposed: FloorRoom,
  resize: boolean,
  rooms: readonly FloorRoom[],
  items: readonly OfficeItem[],
): RoomProposal {
  const snapped = resize ? snapRoomResize(proposed, rooms, items) : snapRoomMove(proposed, rooms);
  const alone = [snapped];
  const fits = isValidRoomRect(snapped, alone, resize ? items : [], !resize);
  if (!fits) return { room: null, message: "users.officeRoomLimits" };
  const free = isValidRoomRect(snapped, rooms, resize ? items : [], !resize);
  return { room: snapped, message: free ? null : "users.officeRoomOverlap" };
}
