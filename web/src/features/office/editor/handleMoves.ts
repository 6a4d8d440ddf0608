// Where the editor's handles take an item or a room while they are dragged:
// the same snapping and checks as on release, so that what is shown during
// the drag is what will be saved.
import { fitItemIntoRoom, type EditRoom } from "../model/editOperations";
import { itemFootprint, type OfficeItem, type Rect } from "../model/officeItems";
import type { PlanPoint } from "../model/outlineHull";
import { proposeRoom } from "./planSnapping";

/** The margin an item dragged on the 2D floor keeps from the edges of the visible plan. */
const PLAN_MARGIN = 8;
const FURNITURE_GRID = 20;

/** An item resized by the drag of its corner handle: sizes on the furniture grid, a plant by its scale. */
export function resizedItem(item: OfficeItem, dx: number, dy: number): OfficeItem {
  if (item.type === "plant") {
    const width = 56 * (item.scale ?? 1);
    const grown = Math.round((width + Math.max(dx, dy)) / FURNITURE_GRID) * FURNITURE_GRID;
    return { ...item, scale: Math.min(120, Math.max(20, grown)) / 56 };
  }
  const clamp = (value: number) => Math.min(640, Math.max(40, Math.round(value / FURNITURE_GRID) * FURNITURE_GRID));
  return { ...item, w: clamp((item.w ?? 140) + dx), h: clamp((item.h ?? 78) + dy) };
}

/** The item pushed back so that its footprint stays inside the plan rectangle less the margin. */
export function keptInsidePlan(item: OfficeItem, plan: Rect): OfficeItem {
  const box = itemFootprint(item);
  const push = (start: number, size: number, low: number, high: number) =>
    size > high - low ? low - start : Math.max(low - start, 0) - Math.max(start + size - high, 0);
  const dx = push(box.x, box.w, plan.x + PLAN_MARGIN, plan.x + plan.w - PLAN_MARGIN);
  const dy = push(box.y, box.h, plan.y + PLAN_MARGIN, plan.y + plan.h - PLAN_MARGIN);
  return { ...item, x: item.x + dx, y: item.y + dy };
}

export type ItemHandleMove = {
  /** Where the item is shown. */
  shown: OfficeItem;
  /** Where it would be saved: on the grid inside its own room; null when it cannot stay there. */
  placed: OfficeItem | null;
};

/**
 * An item carried by its handle on the 2D floor: at the pointer less the
 * grab offset, kept inside the visible plan, then fitted into its own room
 * on the furniture grid.
 */
export function moveItemHandle(
  item: OfficeItem,
  pointer: PlanPoint,
  grab: PlanPoint,
  plan: Rect,
  rooms: readonly EditRoom[],
): ItemHandleMove {
  const carried = keptInsidePlan({ ...item, x: pointer.x - grab.x, y: pointer.y - grab.y }, plan);
  const own = rooms.filter((room) => room.id === item.teamId);
  const placed = fitItemIntoRoom(carried, own);
  return { shown: placed ?? carried, placed };
}

export type RoomHandleMove = {
  /** The offset shown and saved: the room snapped to the grid and its neighbours. */
  dx: number;
  dy: number;
  /** The key of the message to show, null while the room may be dropped here. */
  message: string | null;
  /** Whether a release here saves the room. */
  saves: boolean;
};

/** A room carried by its move button in the overview, by (dx, dy) plan units from where it stands. */
export function moveRoomHandle(room: EditRoom, dx: number, dy: number, rooms: readonly EditRoom[]): RoomHandleMove {
  const proposal = proposeRoom({ ...room, x: room.x + dx, y: room.y + dy }, false, rooms, []);
  if (!proposal.room) return { dx: 0, dy: 0, message: proposal.message, saves: false };
  return {
    dx: proposal.room.x - room.x,
    dy: proposal.room.y - room.y,
    message: proposal.message,
    saves: proposal.message === null && (proposal.room.x !== room.x || proposal.room.y !== room.y),
  };
}
