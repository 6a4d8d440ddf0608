import { describe, expect, it } from "vitest";
import {
  distanceToLandmark,
  distanceToRoads,
  inLake,
  landscapeHeight,
  landscapeLayout,
  mountainHeight,
  shoreline,
} from "./landscape";

const rooms = [
  { x: 0, y: 0, w: 600, h: 500 },
  { x: 600, y: 0, w: 400, h: 500 },
];

describe("the landscape around the rooms", () => {
  it("is the same for the same rooms and nothing without rooms", () => {
    expect(landscapeLayout(rooms)).toEqual(landscapeLayout([...rooms]));
    expect(landscapeLayout([])).toBeNull();
  });

  it("keeps the neighbourhood's buildings off the roads, the lake, the landmarks and the slopes", () => {
    // The grid's cells are 2800 wide: around two small rooms every hashed
    // building falls on an excluded place, so this office is a larger one.
    expect(landscapeLayout(rooms)!.buildings).toHaveLength(1);
    const landscape = landscapeLayout([
      { x: 0, y: 0, w: 1600, h: 2000 },
      { x: 1600, y: 0, w: 1400, h: 2000 },
    ])!;
    const [always, ...hashed] = landscape.buildings;
    expect(hashed.length).toBeGreaterThan(0);
    expect(always).toEqual({ x: -430, y: -430, style: 0, quarterTurns: 0 });
    for (const building of hashed) {
      expect(distanceToRoads(landscape.roads, building)).toBeGreaterThanOrEqual(480);
      expect(inLake(landscape.lakeAnchor, building, 220)).toBe(false);
      for (const landmark of landscape.landmarks)
        expect(distanceToLandmark(landmark, building)).toBeGreaterThanOrEqual(220);
      expect(landscapeHeight(landscape.mountains, building)).toBeLessThanOrEqual(2);
      expect(distanceToRoads(landscape.accessRoads, building)).toBeGreaterThanOrEqual(272);
    }
  });

  it("moves with the rooms", () => {
    const moved = landscapeLayout(rooms.map((room) => ({ ...room, x: room.x + 1000 })))!;
    expect(moved.landmarks[0].x).toBe(landscapeLayout(rooms)!.landmarks[0].x + 1000);
  });

  it.each([
    ["at a mountain's centre", { x: 0, y: 0 }, (h: number) => h > 0],
    ["on its rim", { x: 3800, y: 0 }, (h: number) => h === 0],
    ["far away", { x: 20_000, y: 0 }, (h: number) => h === 0],
  ])("mountain height %s", (_, point, check) => {
    expect(check(mountainHeight({ x: 0, y: 0, rx: 3800, ry: 3200, height: 900, seed: 3 }, point))).toBe(true);
  });

  it("has its lake north of the winding shore", () => {
    const anchor = { x: -1700, y: -2300 };
    const shore = shoreline(anchor, 0);
    expect(inLake(anchor, { x: anchor.x, y: shore - 1 })).toBe(true);
    expect(inLake(anchor, { x: anchor.x, y: shore + 1 })).toBe(false);
    expect(inLake(anchor, { x: anchor.x, y: shore + 100 }, 100)).toBe(true);
  });
});

describe("access roads", () => {
  it("lead from 280 in front of each landmark to 280 short of the nearest road", () => {
    const landscape = landscapeLayout(rooms)!;
    expect(landscape.accessRoads.length).toBeGreaterThan(0);
    const roadPoints = landscape.roads.flat();
    for (const road of landscape.accessRoads) {
      const start = road[0];
      const end = road[road.length - 1];
      const front = landscape.landmarks.map((landmark) => distanceToLandmark(landmark, start));
      expect(Math.min(...front)).toBeCloseTo(280, 0);
      const nearest = Math.min(...roadPoints.map((point) => Math.hypot(point.x - end.x, point.y - end.y)));
      expect(nearest).toBeCloseTo(280, 0);
      for (let k = 1; k < road.length; k += 1)
        expect(Math.hypot(road[k].x - road[k - 1].x, road[k].y - road[k - 1].y)).toBeLessThanOrEqual(55.001);
    }
  });
});
