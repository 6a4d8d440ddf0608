import { describe, expect, it } from "vitest";
import {
  createOfficeItem,
  itemFootprint,
  itemSeats,
  nearestSeat,
  parseOfficeItem,
  parseOfficeItems,
  seatCapacity,
  zoneStatusOf,
  type OfficeItem,
} from "./officeItems";

describe("stored items", () => {
  it.each([
    ["a quarter turn that is not one", { rotation: 45 }, { rotation: undefined }],
    ["a zero turn", { rotation: 0 }, { rotation: undefined }],
    ["an oversized width", { w: 1000 }, { w: 640 }],
    ["a width that is no number", { w: "wide" }, { w: 140 }],
    ["a position far off the plan", { x: 9000, y: -9000 }, { x: 8000, y: -8000 }],
    [
      "a long label with runs of blanks",
      { label: `  ${"a".repeat(30)}   ${"b".repeat(30)} ` },
      { label: `${"a".repeat(30)} ${"b".repeat(9)}` },
    ],
    ["an empty label", { label: "   " }, { label: undefined }],
    ["a capacity on a desk", { capacity: 3 }, { capacity: undefined }],
    ["single on a desk", { single: true }, { single: true }],
    ["autoCall true", { autoCall: true }, { autoCall: undefined }],
    ["a room id that is no UUID", { teamId: "room-1" }, { teamId: undefined }],
    ["a colour that is no #RRGGBB", { color: "red" }, { color: undefined }],
  ])("normalises %s", (_name, fields, expected) => {
    const item = parseOfficeItem({ id: "desk-1", type: "desk", x: 0, y: 0, ...fields })!;
    for (const [key, value] of Object.entries(expected)) expect(item[key as keyof OfficeItem]).toEqual(value);
  });

  it.each([
    ["an id with a space", { id: "desk 1", type: "desk" }],
    ["an unknown type", { id: "x", type: "sofa" }],
    ["no object", "desk"],
  ])("drops %s", (_name, value) => {
    expect(parseOfficeItem(value)).toBeNull();
  });

  it("clamps capacities per type and keeps at most twelve valid seats", () => {
    expect(parseOfficeItem({ id: "p", type: "presentation", x: 0, y: 0, capacity: 2.6 })!.capacity).toBe(4);
    expect(parseOfficeItem({ id: "l", type: "lounge", x: 0, y: 0, capacity: 9 })!.capacity).toBe(6);
    const seats = [{ id: "bad id" }, ...Array.from({ length: 14 }, (_, i) => ({ id: `s${i}`, dx: 9999 }))];
    const lounge = parseOfficeItem({ id: "l", type: "lounge", x: 0, y: 0, seats })!;
    expect(lounge.seats).toHaveLength(12);
    expect(lounge.seats![0]).toEqual({ id: "s0", dx: 8000 });
  });

  it("reads a list of at most 1500 items and refuses a value that is no list", () => {
    const many = Array.from({ length: 1600 }, (_, i) => ({ id: `plant-${i}`, type: "plant", x: i, y: 0 }));
    expect(parseOfficeItems(many)).toHaveLength(1500);
    expect(parseOfficeItems({ items: [] })).toBeNull();
    expect(parseOfficeItems([{ id: "ok", type: "rug", x: 1, y: 2 }, { id: "bad" }])).toEqual([
      { id: "ok", type: "rug", x: 1, y: 2 },
    ]);
  });
});

const rel = (item: OfficeItem) => itemSeats(item).map((seat) => [seat.id, seat.x - item.x, seat.y - item.y]);

describe("seats", () => {
  it("puts a presentation of seven in rows of four and three behind the presenter", () => {
    const item = { id: "p", type: "presentation", x: 0, y: 0, capacity: 7 } as OfficeItem;
    const seats = itemSeats(item);
    expect(seats).toHaveLength(8);
    expect(seats[0]).toMatchObject({ id: "p:0", x: 160, y: 62 });
    expect(seats.slice(1, 5).map((seat) => [seat.x, seat.y])).toEqual([
      [70, 184],
      [130, 184],
      [190, 184],
      [250, 184],
    ]);
    expect(seats.slice(5).map((seat) => [seat.x, seat.y])).toEqual([
      [100, 256],
      [160, 256],
      [220, 256],
    ]);
    expect(seatCapacity(item)).toBe(8);
  });

  it.each([
    [
      "a vertical desk",
      { w: 96, h: 214 },
      [
        ["d:0", -8, 71.33],
        ["d:1", -8, 142.67],
        ["d:2", 104, 71.33],
        ["d:3", 104, 142.67],
      ],
    ],
    [
      "a wide desk",
      { w: 250, h: 78 },
      [
        ["d:0", 62.5, 86],
        ["d:1", 125, 86],
        ["d:2", 187.5, 86],
        ["d:3", 62.5, -8],
        ["d:4", 125, -8],
        ["d:5", 187.5, -8],
      ],
    ],
    ["a single desk", { w: 96, h: 70, single: true }, [["d:0", 48, 78]]],
  ])("seats %s", (_name, fields, expected) => {
    const item = { id: "d", type: "desk", x: 0, y: 0, ...fields } as OfficeItem;
    const seats = rel(item).map(([id, x, y]) => [
      id,
      Math.round((x as number) * 100) / 100,
      Math.round((y as number) * 100) / 100,
    ]);
    expect(seats).toEqual(expected);
  });

  it("turns seats with the item about its pivot and names desk seats after the stored ones", () => {
    const desk = {
      id: "d",
      type: "desk",
      x: 0,
      y: 0,
      w: 90,
      h: 78,
      rotation: 90,
      seats: [{ id: "mine" }],
    } as OfficeItem;
    const seats = itemSeats(desk);
    expect(seats[0].id).toBe("mine");
    // (45, 86) about the centre (45, 39) turns to (45 - 47, 39).
    expect([seats[0].x, seats[0].y]).toEqual([-2, 39]);
    expect(itemFootprint(desk)).toEqual({ x: -22, y: -34, w: 134, h: 146 });
  });

  it("gives zone items their statuses and new shared seats their capacity", () => {
    const lounge = createOfficeItem("lounge", 0, 0);
    expect(lounge).toMatchObject({ zoneStatus: "dnd", seats: [{ id: lounge.id, dx: 100, dy: 55, shared: true }] });
    expect(itemSeats(lounge)[0]).toMatchObject({ shared: true, capacity: 5 });
    expect(zoneStatusOf({ id: "c", type: "cafe", x: 0, y: 0 })).toBe("brb");
    expect(zoneStatusOf(undefined)).toBe("online");
    const widget = createOfficeItem("pomodoro", 0, 0, { teamId: "not-a-uuid" });
    expect(widget.autoCall).toBe(false);
    expect(widget).not.toHaveProperty("teamId");
  });

  it("finds the nearest seat within 110 units, the later one on a tie", () => {
    const seats = [
      { id: "a", x: 0, y: 0, shared: false, capacity: 1, itemId: "i" },
      { id: "b", x: 100, y: 0, shared: false, capacity: 1, itemId: "i" },
    ];
    expect(nearestSeat(seats, 50, 0)?.id).toBe("b");
    expect(nearestSeat(seats, 10, 0)?.id).toBe("a");
    expect(nearestSeat(seats, 400, 0)).toBeNull();
  });
});
