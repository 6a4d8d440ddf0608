// The exterior around the rooms of the 3D floor, derived from the rooms'
// rectangles alone with an integer hash, so the same rooms give the same
// garden, pond and forest on every computer.
import type { Rect } from "../model/officeItems";
import { roomWalls, roomsBounds, type FloorRoom, type Side } from "../model/roomGeometry";

export type PropKind = "tree" | "border" | "planter" | "bench" | "light" | "pergola" | "bikes";
export type GardenProp = { kind: PropKind; x: number; y: number; angle: number };
export type Surface = Rect & { kind: "lawn" | "paving" };
export type GardenLayout = { surfaces: Surface[]; props: GardenProp[]; pads: Rect[]; paths: Rect[] };
export type ForestTree = {
  x: number;
  y: number;
  scale: number;
  heightScale: number;
  species: number;
  rotation: number;
  detailed: boolean;
};
export type Pond = { x: number; y: number; rx: number; ry: number };

export const PROP_RADIUS: Record<PropKind, number> = {
  tree: 140,
  planter: 56,
  border: 132,
  bench: 48,
  light: 9,
  pergola: 132,
  bikes: 56,
};
/** A tree keeps other props only 55 away: its crown stands above them. */
const CLEARANCE: Record<PropKind, number> = { ...PROP_RADIUS, tree: 55 };

/** A number in [0, 1) from two integers and a salt, with 32-bit wrapping arithmetic. */
export function hashNoise(x: number, y: number, salt: number): number {
  let a = Math.imul(x | 0, 374761393) ^ Math.imul(y | 0, 668265263) ^ Math.imul((salt + 1) | 0, 1274126177);
  a = Math.imul(a ^ (a >>> 13), 1274126177);
  return ((a ^ (a >>> 16)) >>> 0) / 2 ** 32;
}

const OUTWARD: Record<Side, [number, number]> = { north: [0, -1], south: [0, 1], west: [-1, 0], east: [1, 0] };

function wallPoint(room: Rect, side: Side, along: number): [number, number] {
  switch (side) {
    case "north":
      return [along, room.y];
    case "south":
      return [along, room.y + room.h];
    case "west":
      return [room.x, along];
    case "east":
      return [room.x + room.w, along];
  }
}

const inside = (rect: Rect, x: number, y: number, margin = 0) =>
  x >= rect.x - margin && x <= rect.x + rect.w + margin && y >= rect.y - margin && y <= rect.y + rect.h + margin;
export const distanceToRect = (rect: Rect, x: number, y: number) =>
  Math.hypot(Math.max(rect.x - x, 0, x - rect.x - rect.w), Math.max(rect.y - y, 0, y - rect.y - rect.h));
const overlaps = (a: Rect, b: Rect) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

type FreeWall = { room: FloorRoom; side: Side; start: number; end: number };

function freeWalls(rooms: readonly FloorRoom[]): FreeWall[] {
  return rooms.flatMap((room) =>
    roomWalls(room, rooms)
      .filter((segment) => segment.neighbor === null)
      .map((segment) => ({ room, side: segment.side, start: segment.start, end: segment.end })),
  );
}

/** Where the pond lies: east of the building, near its top. */
export function pondOf(rooms: readonly FloorRoom[]): Pond | null {
  if (rooms.length === 0) return null;
  const bounds = roomsBounds(rooms);
  return { x: bounds.x + bounds.w + 455, y: bounds.y + Math.min(390, 0.4 * bounds.h), rx: 180, ry: 235 };
}

export const inPond = (pond: Pond | null, x: number, y: number, margin: number) =>
  !!pond && ((x - pond.x) / (pond.rx + margin)) ** 2 + ((y - pond.y) / (pond.ry + margin)) ** 2 <= 1;

export function gardenLayout(input: readonly FloorRoom[]): GardenLayout {
  const rooms = [...input].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  if (rooms.length === 0) return { surfaces: [], props: [], pads: [], paths: [] };
  const walls = freeWalls(rooms);
  const pond = pondOf(rooms);
  const pads: Rect[] = [];
  const props: GardenProp[] = [];
  const paths: Rect[] = [];

  const byLength = [...walls].sort((a, b) => b.end - b.start - (a.end - a.start) || (a.room.id < b.room.id ? -1 : 1));
  const placeFeature = (
    kind: "pergola" | "bikes",
    sides: Side[],
    minLength: number,
    out: number,
    pad: [number, number],
  ) => {
    for (const wall of byLength) {
      if (!sides.includes(wall.side) || wall.end - wall.start < minLength) continue;
      const [wx, wy] = wallPoint(wall.room, wall.side, (wall.start + wall.end) / 2);
      const [ox, oy] = OUTWARD[wall.side];
      const x = wx + ox * out;
      const y = wy + oy * out;
      const [pw, ph] = ox !== 0 ? [pad[1], pad[0]] : pad;
      const rect = { x: x - pw / 2, y: y - ph / 2, w: pw, h: ph };
      if (rooms.some((room) => overlaps(room, rect)) || pads.some((other) => overlaps(other, rect))) continue;
      pads.push(rect);
      props.push({ kind, x, y, angle: Math.atan2(-oy, -ox) });
      return;
    }
  };
  placeFeature("pergola", ["north", "west"], 500, 255, [330, 276]);
  placeFeature("bikes", ["south", "east"], 320, 135, [190, 136]);

  const westernmost = rooms.reduce((best, room) => (room.x < best.x ? room : best), rooms[0]);
  const westWall = walls.find(
    (wall) => wall.room === westernmost && wall.side === "west" && wall.end - wall.start >= 300,
  );
  if (westWall) {
    const y = westWall.start + (westWall.end - westWall.start) * 0.2;
    paths.push({ x: westernmost.x - 730, y, w: 730, h: 110 });
  }

  const slots: Array<[PropKind, number, number]> = [
    ["tree", 440, 0],
    ["border", 280, 145],
    ["planter", 150, 80],
    ["bench", 155, -65],
    ["light", 205, -145],
  ];
  for (const wall of walls) {
    const length = wall.end - wall.start;
    const count = Math.max(1, Math.floor(length / 290));
    const [ox, oy] = OUTWARD[wall.side];
    for (let k = 0; k < count; k += 1) {
      const along = wall.start + (length * (k + 0.5)) / count;
      for (const [kind, out, shift] of slots) {
        if (kind === "bench" && (length < 300 || k % 2 !== 0)) continue;
        const [wx, wy] = wallPoint(wall.room, wall.side, along + shift);
        const x = wx + ox * out;
        const y = wy + oy * out;
        const radius = CLEARANCE[kind];
        if (rooms.some((room) => distanceToRect(room, x, y) < PROP_RADIUS[kind] + 12)) continue;
        if (props.some((other) => Math.hypot(other.x - x, other.y - y) < radius + CLEARANCE[other.kind] + 25)) continue;
        if (paths.some((path) => distanceToRect(path, x, y) < radius)) continue;
        if (inPond(pond, x, y, PROP_RADIUS[kind] + 25)) continue;
        props.push({ kind, x, y, angle: Math.atan2(oy, ox) });
      }
    }
  }

  // Paving within 220 of the rooms and on the pads, lawn around it.
  const bounds = roomsBounds(rooms);
  const reach = Math.max(4000, bounds.w, bounds.h);
  const surfaces: Surface[] = [
    { kind: "lawn", x: bounds.x - reach, y: bounds.y - reach, w: bounds.w + 2 * reach, h: bounds.h + 2 * reach },
    { kind: "paving", x: bounds.x - 220, y: bounds.y - 220, w: bounds.w + 440, h: bounds.h + 440 },
    ...[...pads, ...paths].map((rect) => ({ kind: "paving" as const, ...rect })),
  ];
  return { surfaces, props, pads, paths };
}

/** Seats of the garden for walking: two per bench, four per pergola. */
export function gardenSeats(props: readonly GardenProp[]) {
  return props.flatMap((prop) => {
    const offsets: Array<[number, number]> =
      prop.kind === "bench"
        ? [
            [-22, 0],
            [22, 0],
          ]
        : prop.kind === "pergola"
          ? [
              [-82, 18],
              [-38, 18],
              [38, 18],
              [82, 18],
            ]
          : [];
    const along: [number, number] = [Math.cos(prop.angle + Math.PI / 2), Math.sin(prop.angle + Math.PI / 2)];
    return offsets.map(([offset, depth]) => ({
      id: `garden:${prop.kind}:${Math.round(prop.x)}:${Math.round(prop.y)}:${offset}:${depth}`,
      x: prop.x + along[0] * offset + Math.cos(prop.angle) * depth,
      y: prop.y + along[1] * offset + Math.sin(prop.angle) * depth,
      z: 48,
    }));
  });
}

/** The forest on a grid of 245 around the building, dense near it and sparse further out. */
export function forestTrees(rooms: readonly FloorRoom[], layout: GardenLayout, frameMargin = 2800): ForestTree[] {
  if (rooms.length === 0) return [];
  const bounds = roomsBounds(rooms);
  const near = { x: bounds.x - 800, y: bounds.y - 800, w: bounds.w + 1600, h: bounds.h + 1600 };
  const frame = {
    x: bounds.x - frameMargin,
    y: bounds.y - frameMargin,
    w: bounds.w + 2 * frameMargin,
    h: bounds.h + 2 * frameMargin,
  };
  const pond = pondOf(rooms);
  const cell = 245;
  const trees: ForestTree[] = [];
  for (let i = Math.floor(frame.x / cell); i <= Math.ceil((frame.x + frame.w) / cell); i += 1)
    for (let j = Math.floor(frame.y / cell); j <= Math.ceil((frame.y + frame.h) / cell); j += 1) {
      const x = (i + 0.15 + 0.7 * hashNoise(i, j, 0)) * cell;
      const y = (j + 0.15 + 0.7 * hashNoise(i, j, 1)) * cell;
      if (!inside(frame, x, y)) continue;
      const patch = hashNoise(Math.floor(i / 4), Math.floor(j / 4), 7);
      const chance = distanceToRect(near, x, y) <= 1400 ? 0.85 + 0.13 * patch : 0.3 + 0.25 * patch;
      if (hashNoise(i, j, 2) > chance) continue;
      if (rooms.some((room) => distanceToRect(room, x, y) < 520)) continue;
      if (layout.paths.some((path) => distanceToRect(path, x, y) < 190)) continue;
      if (inPond(pond, x, y, 190)) continue;
      if (layout.props.some((prop) => Math.hypot(prop.x - x, prop.y - y) < PROP_RADIUS[prop.kind] + 40)) continue;
      trees.push({
        x,
        y,
        scale: 1 + 0.35 * hashNoise(i, j, 3),
        heightScale: 0.9 + 0.25 * hashNoise(i, j, 8),
        species: Math.floor(4 * hashNoise(i, j, 4)),
        rotation: 2 * Math.PI * hashNoise(i, j, 6),
        detailed: distanceToRect(bounds, x, y) <= 1600,
      });
    }
  return trees;
}
