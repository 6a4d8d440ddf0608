import { describe, expect, it } from "vitest";
import { areaNeighbours, zoomLimits, type RoomArea } from "./floorView";
import type { OfficeItem } from "./officeItems";
import { findDoorRoute, findPath, pathLength, segmentCrossesInterior } from "./paths";
import { doorStart, isValidRoomRect, roomDoors, roomWalls, wallFinish, type FloorRoom } from "./roomGeometry";

const room = (id: string, x: number, y: number, w = 300, h = 300, icon?: string): FloorRoom => ({
  id,
  x,
  y,
  w,
  h,
  icon,
});

describe("doors", () => {
  it.each([
    [0, 100, 20],
    [0, 300, 120],
    [100, 400, 220],
  ])("a shared stretch from %i to %i gets its door at %i", (low, high, start) => {
    expect(doorStart(low, high)).toBe(start);
  });

  it("puts one door between neighbours and one outside door, south preferred", () => {
    const doors = roomDoors([room("a", 0, 0), room("b", 300, 0)]);
    expect(doors.get("a")).toEqual([
      { side: "east", start: 120, width: 44, neighbor: "b", leaf: false },
      { side: "south", start: 120, width: 44, neighbor: null, leaf: true },
    ]);
    expect(doors.get("b")![0]).toEqual({ side: "west", start: 120, width: 44, neighbor: "a", leaf: true });
  });

  it("gives a room surrounded on all sides no outside door", () => {
    const centre = room("m", 300, 300);
    const rooms = [centre, room("n", 300, 0), room("s", 300, 600), room("w", 0, 300), room("e", 600, 300)];
    expect(
      roomDoors(rooms)
        .get("m")!
        .every((door) => door.neighbor !== null),
    ).toBe(true);
    expect(roomDoors(rooms).get("m")).toHaveLength(4);
  });

  it("lists a shared east stretch only on the room that builds it", () => {
    const rooms = [room("a", 0, 0), room("b", 300, 100)];
    expect(roomWalls(rooms[0], rooms).filter((wall) => wall.side === "east")).toEqual([
      { side: "east", start: 0, end: 100, neighbor: null },
    ]);
    expect(roomWalls(rooms[1], rooms).filter((wall) => wall.side === "west")).toEqual([
      { side: "west", start: 100, end: 300, neighbor: "a" },
      { side: "west", start: 300, end: 400, neighbor: null },
    ]);
  });
});

describe("wall finishes", () => {
  const finishes = (target: FloorRoom, rooms: FloorRoom[]) =>
    Object.fromEntries(
      roomWalls(target, rooms).map((wall) => [
        `${wall.side}${wall.neighbor ? "*" : ""}`,
        wallFinish(target, wall, rooms),
      ]),
    );

  it("builds an archive room with solid walls only", () => {
    expect(new Set(Object.values(finishes(room("a", 0, 0, 300, 300, "archive"), [])))).toEqual(new Set(["solid"]));
  });

  it("shares a wood wall side by side and a solid wall one above the other", () => {
    const west = room("w", 0, 0, 300, 300, "monitor");
    const east = room("e", 300, 0, 300, 300, "monitor");
    expect(finishes(east, [west, east])["west*"]).toBe("wood");
    const upper = room("u", 0, 0, 300, 300, "monitor");
    const lower = room("l", 0, 300, 300, 300, "monitor");
    expect(finishes(lower, [upper, lower])["north*"]).toBe("solid");
  });

  it("gives a lone café a wood west wall and glass elsewhere but north", () => {
    expect(finishes(room("c", 0, 0, 300, 300, "coffee"), [])).toEqual({
      north: "solid",
      west: "wood",
      east: "glass",
      south: "glass",
    });
  });

  it('builds solid walls for a wall decoration, but not for the editor\'s decoration "none"', () => {
    const decorated = (wallArtwork: string) => ({ ...room("c", 0, 0, 300, 300, "coffee"), wallArtwork });
    expect(new Set(Object.values(finishes(decorated("waves"), [])))).toEqual(new Set(["solid"]));
    expect(finishes(decorated("none"), [])).toEqual(finishes(room("c", 0, 0, 300, 300, "coffee"), []));
  });
});

describe("room rectangles", () => {
  const items: OfficeItem[] = [{ id: "p", type: "plant", x: 150, y: 150, teamId: "a" }];
  it.each([
    ["150 wide", { x: 0, y: 0, w: 150, h: 300 }, false],
    ["too far out", { x: 8100, y: 0, w: 300, h: 300 }, false],
    ["over a neighbour", { x: 200, y: 0, w: 300, h: 300 }, false],
    ["edge to edge", { x: -300, y: 0, w: 300, h: 300 }, true],
  ])("refuses or accepts a rectangle %s", (_name, rect, valid) => {
    expect(isValidRoomRect({ id: "b", ...rect }, [room("a", 0, 0)], items)).toBe(valid);
  });

  it("keeps the room's own items inside unless told to skip them", () => {
    const small = { id: "a", x: 0, y: 0, w: 200, h: 200 };
    expect(isValidRoomRect(small, [], [{ id: "p", type: "plant", x: 180, y: 180, teamId: "a" }])).toBe(false);
    expect(isValidRoomRect(small, [], [{ id: "p", type: "plant", x: 180, y: 180, teamId: "a" }], true)).toBe(true);
  });
});

describe("paths", () => {
  const block = { x: 100, y: -50, w: 100, h: 100 };

  it("goes straight when nothing stands between, around an obstacle when it does", () => {
    expect(findPath({ x: 0, y: 200 }, { x: 300, y: 200 }, [block])).toEqual([
      { x: 0, y: 200 },
      { x: 300, y: 200 },
    ]);
    const around = findPath({ x: 0, y: 0 }, { x: 300, y: 0 }, [block], 30)!;
    expect(around.length).toBeGreaterThan(2);
    for (let i = 1; i < around.length; i += 1)
      expect(segmentCrossesInterior(around[i - 1], around[i], { x: 70, y: -80, w: 160, h: 160 })).toBe(false);
  });

  it("leaves a grown obstacle it starts in straight along an axis", () => {
    const path = findPath({ x: 150, y: 60 }, { x: 300, y: 300 }, [block], 30)!;
    expect(path[1]).toEqual({ x: 150, y: 80 });
  });

  it("finds no path out of a closed area or to a goal outside it", () => {
    const area = { x: 0, y: 0, w: 100, h: 100 };
    expect(findPath({ x: 10, y: 10 }, { x: 500, y: 10 }, [], 30, area)).toBeNull();
    const wall = { x: 40, y: -100, w: 20, h: 400 };
    expect(findPath({ x: 10, y: 50 }, { x: 90, y: 50 }, [wall], 5, area)).toBeNull();
  });

  it("routes from room to room through the shared door, and not at all without one", () => {
    const rooms = [room("a", 0, 0), room("b", 300, 0)];
    const route = findDoorRoute(rooms, [], "a", "b", { x: 150, y: 150 }, { x: 450, y: 150 })!;
    expect(route).toContainEqual({ x: 280, y: 142 });
    expect(route).toContainEqual({ x: 320, y: 142 });
    expect(pathLength(route)).toBeLessThan(320);

    // Apart, each with its outside door: the walk leaves one room and enters the other from the garden.
    const apart = [room("a", 0, 0), room("b", 600, 0)];
    expect(findDoorRoute(apart, [], "a", "b", { x: 150, y: 150 }, { x: 750, y: 150 })).not.toBeNull();

    // Furniture in front of both of b's doors: no way in.
    const blockers: OfficeItem[] = [
      { id: "shelf", type: "bookcase", x: 305, y: 126, teamId: "b" },
      { id: "cupboard", type: "cabinet", x: 400, y: 250, teamId: "b" },
    ];
    expect(findDoorRoute(rooms, blockers, "a", "b", { x: 150, y: 150 }, { x: 450, y: 100 })).toBeNull();
  });
});

describe("neighbours", () => {
  const area = (teamId: string, cx: number, cy: number): RoomArea => ({
    teamId,
    name: teamId,
    x: cx - 50,
    y: cy - 50,
    w: 100,
    h: 100,
  });

  it("takes the nearest area by dominant axis, the smaller id on a tie, diagonals as left or right", () => {
    const areas = [area("a", 0, 0), area("z", 500, 0), area("d", 300, 300), area("u", 0, -400), area("same", 0, 0)];
    const found = areaNeighbours(areas, "a");
    expect(found.right?.teamId).toBe("d");
    expect(found.up?.teamId).toBe("u");
    expect(found.left).toBeUndefined();
    const tie = areaNeighbours([area("a", 0, 0), area("z", 500, 0), area("m", 500, 0)], "a");
    expect(tie.right?.teamId).toBe("m");
  });

  it("allows zooming out to the overview only with more than one area", () => {
    expect(zoomLimits("2d", 1).min).toBe(0.6);
    expect(zoomLimits("grid", 3).min).toBe(0.336);
    expect(zoomLimits("isometric", 3)).toEqual({ min: 0.7, max: 4 });
  });
});
