import { describe, expect, it } from "vitest";
import { fitItemIntoRoom, type EditRoom } from "./editOperations";
import { itemGeometryBounds } from "./furnitureBounds";
import { itemFootprint, type OfficeItem, type Rect } from "./officeItems";
import { isValidRoomRect } from "./roomGeometry";
import { IMPORT_SPECIFIER, resolveImport, sources } from "@/test/sourceGraph";

const A = "11111111-1111-4111-8111-111111111111";
const rooms: EditRoom[] = [{ id: A, x: 0, y: 0, w: 600, h: 500, canEdit: true }];
const meeting = (x: number, y: number): OfficeItem => ({ id: "m", type: "meeting", x, y, teamId: A });
const desk = (x: number, y: number): OfficeItem => ({ id: "d", type: "desk", x, y, w: 140, h: 78, teamId: A });
// A lounge's coffee table stands 30 beyond its box, on the side away from the sofa's back.
const lounge = (x: number, y: number, extra: Partial<OfficeItem> = {}): OfficeItem => ({
  id: "l",
  type: "lounge",
  x,
  y,
  w: 200,
  h: 150,
  teamId: A,
  ...extra,
});

describe("an item's geometry bounds", () => {
  it.each<[string, OfficeItem, Rect, Rect]>([
    [
      "a cabinet is its box",
      { id: "c", type: "cabinet", x: 40, y: 60 },
      { x: 40, y: 60, w: 100, h: 42 },
      { x: 40, y: 60, w: 100, h: 42 },
    ],
    [
      "a meeting table's chairs reach past its square",
      meeting(200, 200),
      { x: 115, y: 115, w: 170, h: 170 },
      { x: 120, y: 120, w: 160, h: 160 },
    ],
    [
      "a desk's chairs stay inside the room kept for them",
      desk(100, 100),
      { x: 100, y: 79, w: 140, h: 120 },
      { x: 72, y: 72, w: 196, h: 134 },
    ],
    [
      "a lounge turned a quarter has its table on the left",
      lounge(0, 0, { rotation: 90 }),
      { x: -5, y: -25, w: 180, h: 200 },
      { x: 25, y: -25, w: 150, h: 200 },
    ],
    [
      "a widget, which is not built, covers its footprint",
      { id: "n", type: "sticky-note", x: 10, y: 10 },
      { x: 10, y: 10, w: 180, h: 186 },
      { x: 10, y: 10, w: 180, h: 186 },
    ],
  ])("%s", (_, item, bounds, footprint) => {
    const measured = itemGeometryBounds(item);
    for (const side of ["x", "y", "w", "h"] as const) expect(measured[side]).toBeCloseTo(bounds[side], 6);
    expect(itemFootprint(item)).toEqual(footprint);
  });
});

describe("fitting an item by its geometry", () => {
  it.each<[string, OfficeItem, string | undefined, Partial<OfficeItem> | null]>([
    ["pushes a meeting table in until its chairs clear the wall", meeting(80, 250), undefined, { x: 95, y: 260 }],
    [
      "pushes a turned lounge in until its table clears the wall",
      lounge(0, 150, { rotation: 90 }),
      undefined,
      { x: 15, y: 160 },
    ],
    ["refuses a meeting table whose chairs reach the margin of the given room", meeting(92, 250), A, null],
    ["takes a desk whose chairs keep the margin though its footprint does not", desk(100, 31), A, { x: 100, y: 31 }],
  ])("%s", (_, item, roomId, expected) => {
    const fitted = fitItemIntoRoom(item, rooms, roomId);
    if (expected === null) expect(fitted).toBeNull();
    else expect(fitted).toMatchObject({ ...expected, teamId: A });
  });

  it("refuses an item whose geometry is larger than the room, and a room rectangle that cuts it", () => {
    const small: EditRoom = { id: A, x: 0, y: 0, w: 300, h: 200, canEdit: true };
    // The box (160 high) would fit the 180 inside the margins; with its table it is 190.
    const tall = lounge(50, 20, { h: 160 });
    expect(fitItemIntoRoom(tall, [small])).toBeNull();
    expect(isValidRoomRect(small, [], [tall])).toBe(false);
    expect(isValidRoomRect({ ...small, h: 300 }, [], [tall])).toBe(true);
  });
});

describe("the plan's fitting code", () => {
  it("loads no three.js, which comes only with the 3D scene", () => {
    const seen = new Set<string>();
    const pending = ["features/office/model/editOperations.ts", "features/office/model/roomGeometry.ts"];
    const packages = new Set<string>();
    while (pending.length > 0) {
      const file = pending.pop()!;
      if (seen.has(file)) continue;
      seen.add(file);
      for (const [, specifier] of (sources[`/src/${file}`] ?? "").matchAll(IMPORT_SPECIFIER)) {
        const target = resolveImport(file, specifier);
        if (target === null) packages.add(specifier.split("/")[0]);
        else pending.push(target);
      }
    }
    expect(seen).toContain("features/office/model/furnitureShapes.ts");
    expect([...packages]).not.toContain("three");
  });
});
