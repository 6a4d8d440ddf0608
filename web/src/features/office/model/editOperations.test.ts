import { describe, expect, it } from "vitest";
import {
  clampRoomMove,
  duplicateItem,
  fitItemIntoRoom,
  rotateItem,
  setZoneCapacity,
  type EditRoom,
} from "./editOperations";
import { catalogueGroups, FURNITURE_CATALOGUE } from "./furnitureCatalogue";
import { MAX_OFFICE_ITEMS, type OfficeItem } from "./officeItems";

const A = "11111111-1111-4111-8111-111111111111";
const B = "22222222-2222-4222-8222-222222222222";
const rooms: EditRoom[] = [
  { id: A, x: 0, y: 0, w: 600, h: 500, canEdit: true },
  { id: B, x: 600, y: 0, w: 400, h: 500, canEdit: false },
];
const cabinet = (id: string, x: number, y: number, teamId = A): OfficeItem => ({ id, type: "cabinet", x, y, teamId });

describe("furniture edit operations", () => {
  it("fits an item inside the editable room holding its centre, 10 inside its walls and on the 20 grid", () => {
    expect(fitItemIntoRoom(cabinet("c", 533, -7), rooms)).toMatchObject({ x: 490, y: 10, teamId: A });
    expect(fitItemIntoRoom(cabinet("c", 700, 100), rooms)).toBeNull();
    expect(fitItemIntoRoom(cabinet("c", 700, 100), rooms, A)).toBeNull();
  });

  it("duplicates beside the source in its room with new ids, and refuses in a full layout", () => {
    const lounge: OfficeItem = {
      id: "lounge-1",
      type: "lounge",
      x: 100,
      y: 100,
      w: 200,
      h: 150,
      teamId: A,
      seats: [
        { id: "lounge-1", dx: 100, dy: 55, shared: true },
        { id: "x", dx: 0, dy: 0 },
      ],
    };
    const result = duplicateItem([lounge], rooms, "lounge-1")!;
    expect(result.item).toMatchObject({ x: 120, y: 120, teamId: A });
    expect(result.item.seats!.map((seat) => seat.id)).toEqual([result.item.id, `${result.item.id}:1`]);
    const full = Array.from({ length: MAX_OFFICE_ITEMS }, (_, i) => cabinet(`c${i}`, 20, 20));
    expect(duplicateItem(full, rooms, "c0")).toBeNull();
  });

  it("refuses items of rooms the user cannot curate and clamps what it sets", () => {
    expect(rotateItem([cabinet("b", 700, 20, B)], rooms, "b")).toBeNull();
    const rotated = rotateItem(
      rotateItem(rotateItem(rotateItem([cabinet("c", 20, 20)], rooms, "c")!, rooms, "c")!, rooms, "c")!,
      rooms,
      "c",
    )!;
    expect(rotated[0].rotation).toBeUndefined();
    const presentation: OfficeItem = { id: "p", type: "presentation", x: 0, y: 0, teamId: A };
    expect(setZoneCapacity([presentation], rooms, "p", 20)![0].capacity).toBe(12);
    expect(clampRoomMove([cabinet("c", 7900, 0)], A, 500, -20)).toEqual({ dx: 100, dy: -20 });
  });

  it("lists 46 entries and filters them by category and translated label", () => {
    expect(FURNITURE_CATALOGUE).toHaveLength(46);
    const groups = catalogueGroups("all", " PIANTA", (entry) =>
      entry.type === "plant" ? "Pianta " + entry.id : entry.id,
    );
    expect(groups.map((group) => [group.category, group.entries.length])).toEqual([["decor", 4]]);
    expect(catalogueGroups("workshop", "", (entry) => entry.id).flatMap((group) => group.entries)).toHaveLength(6);
  });
});
