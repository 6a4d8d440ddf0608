import { describe, expect, it } from "vitest";
import type { EditRoom } from "../model/editOperations";
import type { OfficeItem } from "../model/officeItems";
import { keptInsidePlan, moveItemHandle, moveRoomHandle, resizedItem } from "./handleMoves";

const ROOM = "00000000-0000-4000-8000-000000000001";
const NEXT = "00000000-0000-4000-8000-000000000002";
const rooms: EditRoom[] = [
  { id: ROOM, x: 0, y: 0, w: 600, h: 400, canEdit: true },
  { id: NEXT, x: 700, y: 0, w: 400, h: 400, canEdit: true },
];
const bookcase: OfficeItem = { id: "bookcase-1", type: "bookcase", x: 100, y: 100, teamId: ROOM };
const plan = { x: 0, y: 0, w: 1100, h: 780 };

describe("an item carried by its handle on the flat floor", () => {
  it.each<[string, { x: number; y: number }, { x: number; y: number } | null, { x: number; y: number }]>([
    ["lands on the furniture grid where it is dropped", { x: 253, y: 147 }, { x: 260, y: 140 }, { x: 253, y: 147 }],
    ["stays 10 inside its room's walls", { x: 530, y: 380 }, { x: 490, y: 358 }, { x: 530, y: 380 }],
    [
      "is kept 8 inside the visible plan, then 10 inside the walls",
      { x: -300, y: 120 },
      { x: 10, y: 120 },
      { x: 8, y: 120 },
    ],
    ["cannot be carried into another room", { x: 800, y: 100 }, null, { x: 800, y: 100 }],
  ])("%s", (_, pointer, placed, shown) => {
    const move = moveItemHandle(bookcase, pointer, { x: 0, y: 0 }, plan, rooms);
    expect(move.placed && { x: move.placed.x, y: move.placed.y }).toEqual(placed);
    if (!move.placed) expect({ x: move.shown.x, y: move.shown.y }).toEqual(shown);
  });

  it("keeps the grab offset: the item moves with the point that was pressed", () => {
    const move = moveItemHandle(bookcase, { x: 230, y: 110 }, { x: 30, y: 10 }, plan, rooms);
    expect(move.placed).toMatchObject({ x: 200, y: 100, teamId: ROOM });
  });

  it("pushes a footprint back inside the plan on every side", () => {
    const wide = { ...bookcase, x: 1050, y: 760 };
    expect(keptInsidePlan(wide, plan)).toMatchObject({ x: 1100 - 8 - 100, y: 780 - 8 - 32 });
  });
});

describe("a room carried by its button in the overview", () => {
  const alone = [rooms[0]];
  it.each<[string, EditRoom[], number, number, Partial<ReturnType<typeof moveRoomHandle>>]>([
    ["snaps to its neighbour's edge within a grid step", rooms, 30, 0, { dx: 100, dy: 0, message: null, saves: true }],
    ["moves on the 100 grid", alone, 40, 260, { dx: 0, dy: 300, saves: true }],
    [
      "over the neighbour it is shown but not saved",
      rooms,
      400,
      0,
      { message: "users.officeRoomOverlap", saves: false },
    ],
    [
      "beyond the plan's limits it stays",
      rooms,
      9000,
      0,
      { dx: 0, dy: 0, message: "users.officeRoomLimits", saves: false },
    ],
    ["a move under half a grid step saves nothing", alone, 20, 30, { dx: 0, dy: 0, saves: false }],
  ])("%s", (_, all, dx, dy, expected) => {
    expect(moveRoomHandle(rooms[0], dx, dy, all)).toMatchObject(expected);
  });
});

describe("resizing an item by its corner", () => {
  it.each<[string, OfficeItem, number, number, Partial<OfficeItem>]>([
    ["a desk grows on the 20 grid", { id: "d", type: "desk", x: 0, y: 0, w: 140, h: 78 }, 37, 11, { w: 180, h: 80 }],
    ["a desk keeps at least 40", { id: "d", type: "desk", x: 0, y: 0, w: 140, h: 78 }, -500, -500, { w: 40, h: 40 }],
    ["a plant grows by its scale", { id: "p", type: "plant", x: 0, y: 0, scale: 1 }, 30, 10, { scale: 80 / 56 }],
  ])("%s", (_, item, dx, dy, expected) => {
    expect(resizedItem(item, dx, dy)).toMatchObject(expected);
  });
});
