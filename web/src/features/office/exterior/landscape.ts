// The far landscape around the building, derived from the rooms' bounds
// alone: a lake to the north-west with its winding shore, five mountains on
// the horizon, five landmark buildings, three roads around the neighbourhood
// and the neighbourhood's buildings on a hashed grid. Same rooms, same
// landscape on every computer.
import type { Rect } from "../model/officeItems";
import { hashNoise } from "./gardenLayout";

export type Point = { x: number; y: number };
export type Mountain = { x: number; y: number; rx: number; ry: number; height: number; seed: number };
export type LandmarkStyle = "office" | "hotel" | "civic";
export type Landmark = { x: number; y: number; rotation: number; style: LandmarkStyle };
export type Building = { x: number; y: number; style: number; quarterTurns: number };
export type Landscape = {
  lakeAnchor: Point;
  mountains: Mountain[];
  landmarks: Landmark[];
  roads: Point[][];
  /** From each landmark's front towards the nearest road. */
  accessRoads: Point[][];
  buildings: Building[];
  frame: Rect;
};

const CELL = 2800;
const ROAD_HALF = 220;
const LANDMARK = { w: 800, h: 600 };

export function boundsOf(rooms: readonly Rect[]): Rect | null {
  if (rooms.length === 0) return null;
  const left = Math.min(...rooms.map((room) => room.x));
  const top = Math.min(...rooms.map((room) => room.y));
  const right = Math.max(...rooms.map((room) => room.x + room.w));
  const bottom = Math.max(...rooms.map((room) => room.y + room.h));
  return { x: left, y: top, w: right - left, h: bottom - top };
}

const grow = (rect: Rect, by: number): Rect => ({
  x: rect.x - by,
  y: rect.y - by,
  w: rect.w + 2 * by,
  h: rect.h + 2 * by,
});
const smoothstep = (t: number) => {
  const clamped = Math.min(1, Math.max(0, t));
  return clamped * clamped * (3 - 2 * clamped);
};

/** The shore's y at a horizontal offset from the lake's anchor; the lake lies north of it. */
export function shoreline(anchor: Point, dx: number): number {
  return (
    anchor.y -
    Math.max(0, -dx) * 0.82 -
    3800 * smoothstep((dx + 500) / 3700) +
    70 * Math.sin(0.0017 * dx) +
    24 * Math.sin(0.004 * dx)
  );
}

export function inLake(anchor: Point, point: Point, margin = 0): boolean {
  return point.y < shoreline(anchor, point.x - anchor.x) + 2.1 * margin;
}

export function mountainsOf(bounds: Rect): Mountain[] {
  const { x, y } = bounds;
  const r = x + bounds.w;
  const cx = x + bounds.w / 2;
  return [
    { x: x - 11000, y: y - 23000, rx: 3800, ry: 3200, height: 900, seed: 3 },
    { x: x - 5000, y: y - 20500, rx: 4200, ry: 3200, height: 1250, seed: 7 },
    { x: cx + 1500, y: y - 23500, rx: 4600, ry: 4000, height: 1450, seed: 11 },
    { x: r + 8500, y: y - 22500, rx: 4800, ry: 3800, height: 1150, seed: 15 },
    { x: r + 14500, y: y - 25500, rx: 5000, ry: 4000, height: 1350, seed: 21 },
  ];
}

/** One mountain's height at a point: a ridged dome that falls to 0 at its rim. */
export function mountainHeight(mountain: Mountain, point: Point): number {
  const u = (point.x - mountain.x) / mountain.rx;
  const v = (point.y - mountain.y) / mountain.ry;
  const rho = Math.hypot(u, v);
  if (rho >= 1) return 0;
  const theta = Math.atan2(v, u);
  const { seed } = mountain;
  const dome =
    (1 - rho) ** 1.28 * (1 + 0.16 * Math.sin(5 * theta + seed) + 0.08 * Math.sin(9 * theta - 8 * rho + seed));
  const ridges =
    (0.055 * Math.sin(27 * u + seed) * Math.cos(23 * v - seed) + 0.025 * Math.sin(49 * u + 37 * v)) *
    Math.sin(Math.PI * rho);
  return mountain.height * Math.max(0, dome + ridges);
}

export const landscapeHeight = (mountains: readonly Mountain[], point: Point) =>
  Math.max(0, ...mountains.map((mountain) => mountainHeight(mountain, point)));

export function landmarksOf(bounds: Rect): Landmark[] {
  const { x, y } = bounds;
  const r = x + bounds.w;
  const b = y + bounds.h;
  const cx = x + bounds.w / 2;
  return [
    { x: cx, y: y - 1950, rotation: 0, style: "office" },
    { x: r + 1900, y: y - 2300, rotation: -0.12, style: "hotel" },
    { x: x - 2300, y: b + 600, rotation: Math.PI / 2, style: "civic" },
    { x: r + 2200, y: b + 650, rotation: -Math.PI / 2, style: "office" },
    { x: cx + 600, y: y - 3900, rotation: 0, style: "hotel" },
  ];
}

/** How far a point lies outside a landmark's rotated rectangle (0 inside). */
export function distanceToLandmark(landmark: Landmark, point: Point): number {
  const cos = Math.cos(-landmark.rotation);
  const sin = Math.sin(-landmark.rotation);
  const dx = point.x - landmark.x;
  const dy = point.y - landmark.y;
  const lx = Math.abs(dx * cos - dy * sin) - LANDMARK.w / 2;
  const ly = Math.abs(dx * sin + dy * cos) - LANDMARK.h / 2;
  return Math.hypot(Math.max(lx, 0), Math.max(ly, 0));
}

/** A smooth curve through the points (Catmull-Rom), sampled about every `step` units. */
export function smoothCurve(points: readonly Point[], step = 55): Point[] {
  const out: Point[] = [];
  for (let i = 0; i < points.length - 1; i += 1) {
    const p0 = points[Math.max(0, i - 1)];
    const p1 = points[i];
    const p2 = points[i + 1];
    const p3 = points[Math.min(points.length - 1, i + 2)];
    const samples = Math.max(1, Math.ceil(Math.hypot(p2.x - p1.x, p2.y - p1.y) / step));
    for (let s = 0; s < samples; s += 1) {
      const t = s / samples;
      const t2 = t * t;
      const t3 = t2 * t;
      const at = (a: number, b: number, c: number, d: number) =>
        0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      out.push({ x: at(p0.x, p1.x, p2.x, p3.x), y: at(p0.y, p1.y, p2.y, p3.y) });
    }
  }
  out.push(points[points.length - 1]);
  return out;
}

const within = (rect: Rect, point: Point) =>
  point.x >= rect.x && point.x <= rect.x + rect.w && point.y >= rect.y && point.y <= rect.y + rect.h;

/** The three roads around the neighbourhood frame, kept inside the landscape frame less 280. */
export function roadsOf(neighbourhood: Rect, frame: Rect): Point[][] {
  const left = neighbourhood.x;
  const top = neighbourhood.y;
  const right = left + neighbourhood.w;
  const bottom = top + neighbourhood.h;
  const middleX = left + neighbourhood.w / 2;
  const middleY = top + neighbourhood.h / 2;
  const lines: Point[][] = [
    [
      { x: left - 3000, y: top - 950 },
      { x: left - 1400, y: top - 360 },
      { x: left - 180, y: top - 180 },
      { x: middleX, y: top - 160 },
      { x: right + 180, y: top - 180 },
      { x: right + 1400, y: top - 420 },
      { x: right + 3000, y: top - 220 },
    ],
    [
      { x: left - 180, y: top - 180 },
      { x: left - 180, y: top + 360 },
      { x: left - 160, y: middleY },
      { x: left - 190, y: bottom - 100 },
      { x: left - 400, y: bottom + 800 },
      { x: left - 1200, y: bottom + 1900 },
    ],
    [
      { x: right + 180, y: top - 180 },
      { x: right + 170, y: top + 360 },
      { x: right + 185, y: middleY },
      { x: right + 180, y: bottom - 100 },
      { x: right + 430, y: bottom + 850 },
      { x: right + 1400, y: bottom + 1800 },
    ],
  ];
  const inner = grow(frame, -(ROAD_HALF + 60));
  return lines.map((line) => smoothCurve(line).filter((point) => within(inner, point)));
}

/**
 * Straight roads from 280 in front of each landmark towards the nearest point
 * of the roads, stopping 280 short of that road's centre line; sampled every 55.
 */
export function accessRoadsOf(landmarks: readonly Landmark[], roads: readonly Point[][]): Point[][] {
  const points = roads.flat();
  if (!points.length) return [];
  return landmarks.flatMap((landmark) => {
    const reach = LANDMARK.h / 2 + 280;
    const start = {
      x: landmark.x - reach * Math.sin(landmark.rotation),
      y: landmark.y + reach * Math.cos(landmark.rotation),
    };
    const nearest = points.reduce((best, point) =>
      Math.hypot(point.x - start.x, point.y - start.y) < Math.hypot(best.x - start.x, best.y - start.y) ? point : best,
    );
    const length = Math.hypot(nearest.x - start.x, nearest.y - start.y) - 280;
    if (length <= 0) return [];
    const ux = (nearest.x - start.x) / (length + 280);
    const uy = (nearest.y - start.y) / (length + 280);
    const count = Math.max(1, Math.ceil(length / 55));
    return [
      Array.from({ length: count + 1 }, (_, k) => ({
        x: start.x + ux * ((length * k) / count),
        y: start.y + uy * ((length * k) / count),
      })),
    ];
  });
}

function distanceToPolyline(line: readonly Point[], point: Point): number {
  let best = Infinity;
  for (let i = 0; i < line.length - 1; i += 1) {
    const a = line[i];
    const b = line[i + 1];
    const length = (b.x - a.x) ** 2 + (b.y - a.y) ** 2;
    const t =
      length === 0
        ? 0
        : Math.min(1, Math.max(0, ((point.x - a.x) * (b.x - a.x) + (point.y - a.y) * (b.y - a.y)) / length));
    best = Math.min(best, Math.hypot(point.x - a.x - t * (b.x - a.x), point.y - a.y - t * (b.y - a.y)));
  }
  return best;
}

export const distanceToRoads = (roads: readonly Point[][], point: Point) =>
  Math.min(...roads.map((road) => distanceToPolyline(road, point)));

function onSlope(mountains: readonly Mountain[], point: Point): boolean {
  for (let i = -1; i <= 1; i += 1)
    for (let j = -1; j <= 1; j += 1)
      if (landscapeHeight(mountains, { x: point.x + 140 * i, y: point.y + 140 * j }) > 2) return true;
  return false;
}

/** The outer edge of the landscape around rooms' bounds; `perspectiveDistance` widens it for far views. */
export function landscapeFrame(bounds: Rect, perspectiveDistance = 0): Rect {
  return grow(bounds, Math.max(2800, 1.6 * perspectiveDistance));
}

/** The landscape around rooms; null without rooms. `perspectiveDistance` widens the frame for far views. */
export function landscapeLayout(rooms: readonly Rect[], perspectiveDistance = 0): Landscape | null {
  const bounds = boundsOf(rooms);
  if (!bounds) return null;
  const neighbourhood = grow(bounds, 800);
  const frame = landscapeFrame(bounds, perspectiveDistance);
  const lakeAnchor = { x: bounds.x - 1700, y: bounds.y - 2300 };
  const mountains = mountainsOf(bounds);
  const landmarks = landmarksOf(bounds);
  const roads = roadsOf(neighbourhood, frame);
  const accessRoads = accessRoadsOf(landmarks, roads);
  const kept = grow(neighbourhood, 220);
  const buildings: Building[] = [{ x: neighbourhood.x + 370, y: neighbourhood.y + 370, style: 0, quarterTurns: 0 }];
  for (let i = Math.floor(frame.x / CELL); i <= Math.floor((frame.x + frame.w) / CELL); i += 1)
    for (let j = Math.floor(frame.y / CELL); j <= Math.floor((frame.y + frame.h) / CELL); j += 1) {
      if (hashNoise(i, j, 21) > 0.24) continue;
      const point = {
        x: (i + 0.35 + 0.3 * hashNoise(i, j, 22)) * CELL,
        y: (j + 0.35 + 0.3 * hashNoise(i, j, 23)) * CELL,
      };
      if (
        inLake(lakeAnchor, point, 220) ||
        landmarks.some((landmark) => distanceToLandmark(landmark, point) < 220) ||
        onSlope(mountains, point) ||
        within(kept, point) ||
        distanceToRoads(accessRoads, point) < 272 ||
        distanceToRoads(roads, point) < 480
      )
        continue;
      buildings.push({
        ...point,
        style: Math.floor(3 * hashNoise(i, j, 24)),
        quarterTurns: Math.floor(4 * hashNoise(i, j, 25)),
      });
    }
  return { lakeAnchor, mountains, landmarks, roads, accessRoads, buildings, frame };
}
