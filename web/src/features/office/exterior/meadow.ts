// Meadow plants on a grid of 110 around the building, from the same integer
// hash as the rest of the exterior: four kinds of plant, each keeping clear of
// rooms and paving by its radius, and of the roads, the pond and the buildings.
import { roomsBounds, type FloorRoom } from "../model/roomGeometry";
import { distanceToRect, hashNoise, inPond, pondOf, type GardenLayout } from "./gardenLayout";
import { distanceToRoads, inLake, type Landscape } from "./landscape";

export type MeadowPlant = { x: number; y: number; type: number; scale: number; rotation: number };

const CELL = 110;
const REACH = 1300;
/** Each kind's radius at scale 1: grass tuft, flowers, fern, shrub. */
export const MEADOW_RADIUS = [16, 22, 28, 36];

const typeOf = (noise: number) => (noise < 0.42 ? 0 : noise < 0.68 ? 1 : noise < 0.91 ? 2 : 3);

export function meadowPlants(rooms: readonly FloorRoom[], layout: GardenLayout, landscape: Landscape): MeadowPlant[] {
  if (rooms.length === 0) return [];
  const bounds = roomsBounds(rooms);
  const pond = pondOf(rooms);
  const paved = [...layout.surfaces.filter((surface) => surface.kind === "paving"), ...layout.paths, ...layout.pads];
  const plants: MeadowPlant[] = [];
  for (let i = Math.floor((bounds.x - REACH) / CELL); i <= Math.ceil((bounds.x + bounds.w + REACH) / CELL); i += 1)
    for (let j = Math.floor((bounds.y - REACH) / CELL); j <= Math.ceil((bounds.y + bounds.h + REACH) / CELL); j += 1) {
      if (hashNoise(i, j, 48) > 0.88) continue;
      const x = (i + 0.2 + 0.6 * hashNoise(i, j, 49)) * CELL;
      const y = (j + 0.2 + 0.6 * hashNoise(i, j, 50)) * CELL;
      const type = typeOf(hashNoise(i, j, 51));
      const scale = 0.8 + 0.65 * hashNoise(i, j, 52);
      const radius = MEADOW_RADIUS[type] * scale;
      const point = { x, y };
      if (rooms.some((room) => distanceToRect(room, x, y) < radius)) continue;
      if (paved.some((rect) => distanceToRect(rect, x, y) < radius)) continue;
      if (inPond(pond, x, y, radius + 20)) continue;
      if (inLake(landscape.lakeAnchor, point, radius)) continue;
      if (distanceToRoads(landscape.roads, point) < 280 + radius) continue;
      if (distanceToRoads(landscape.accessRoads, point) < 70 + radius) continue;
      if (landscape.buildings.some((building) => Math.hypot(building.x - x, building.y - y) < 340 + radius)) continue;
      plants.push({ x, y, type, scale, rotation: 2 * Math.PI * hashNoise(i, j, 53) });
    }
  return plants;
}
