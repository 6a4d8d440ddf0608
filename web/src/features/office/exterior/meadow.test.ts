import { describe, expect, it } from "vitest";
import { gardenLayout, inPond, pondOf } from "./gardenLayout";
import { distanceToRoads, landscapeLayout } from "./landscape";
import { MEADOW_RADIUS, meadowPlants } from "./meadow";

const rooms = [
  { id: "a", x: 0, y: 0, w: 600, h: 500 },
  { id: "b", x: 600, y: 0, w: 400, h: 500 },
];

const distanceToRect = (rect: { x: number; y: number; w: number; h: number }, x: number, y: number) =>
  Math.hypot(Math.max(rect.x - x, 0, x - rect.x - rect.w), Math.max(rect.y - y, 0, y - rect.y - rect.h));

describe("the meadow", () => {
  const layout = gardenLayout(rooms);
  const landscape = landscapeLayout(rooms)!;
  const plants = meadowPlants(rooms, layout, landscape);

  it("is the same for the same rooms, with every kind of plant", () => {
    expect(meadowPlants([...rooms], gardenLayout([...rooms]), landscapeLayout([...rooms])!)).toEqual(plants);
    expect(new Set(plants.map((plant) => plant.type))).toEqual(new Set([0, 1, 2, 3]));
    expect(meadowPlants([], layout, landscape)).toEqual([]);
  });

  it("keeps each plant clear of the rooms, paving, paths, the pond and the roads", () => {
    const pond = pondOf(rooms);
    const paved = [...layout.surfaces.filter((surface) => surface.kind === "paving"), ...layout.paths, ...layout.pads];
    for (const plant of plants) {
      const radius = MEADOW_RADIUS[plant.type] * plant.scale;
      for (const rect of [...rooms, ...paved])
        expect(distanceToRect(rect, plant.x, plant.y)).toBeGreaterThanOrEqual(radius);
      expect(inPond(pond, plant.x, plant.y, radius)).toBe(false);
      expect(distanceToRoads(landscape.roads, plant)).toBeGreaterThanOrEqual(280 + radius);
    }
  });
});
