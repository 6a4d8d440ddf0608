// Shortest walks on the plan: around furniture inside a room, and from room
// to room through the doors.
import { itemFootprint, type OfficeItem, type Rect } from "./officeItems";
import { roomDoors, type FloorRoom } from "./roomGeometry";

export type Point = { x: number; y: number };

const EPSILON = 0.001;

function grow(rect: Rect, by: number): Rect {
  return { x: rect.x - by, y: rect.y - by, w: rect.w + 2 * by, h: rect.h + 2 * by };
}

function strictlyInside(rect: Rect, point: Point): boolean {
  return (
    point.x > rect.x + EPSILON &&
    point.x < rect.x + rect.w - EPSILON &&
    point.y > rect.y + EPSILON &&
    point.y < rect.y + rect.h - EPSILON
  );
}

function insideArea(area: Rect, point: Point): boolean {
  return (
    point.x >= area.x - EPSILON &&
    point.x <= area.x + area.w + EPSILON &&
    point.y >= area.y - EPSILON &&
    point.y <= area.y + area.h + EPSILON
  );
}

/** Whether the segment crosses the open interior of the rectangle (Liang-Barsky clipping). */
export function segmentCrossesInterior(a: Point, b: Point, rect: Rect): boolean {
  const x0 = rect.x + EPSILON;
  const x1 = rect.x + rect.w - EPSILON;
  const y0 = rect.y + EPSILON;
  const y1 = rect.y + rect.h - EPSILON;
  if (x1 <= x0 || y1 <= y0) return false;
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  let low = 0;
  let high = 1;
  const edges: Array<[number, number]> = [
    [-dx, a.x - x0],
    [dx, x1 - a.x],
    [-dy, a.y - y0],
    [dy, y1 - a.y],
  ];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q <= 0) return false;
      continue;
    }
    const t = q / p;
    if (p < 0) low = Math.max(low, t);
    else high = Math.min(high, t);
    if (low >= high) return false;
  }
  return high - low > 1e-9;
}

function exitPoints(point: Point, containing: Rect[]): Point[] {
  if (containing.length === 0) return [];
  const left = Math.min(...containing.map((rect) => rect.x));
  const top = Math.min(...containing.map((rect) => rect.y));
  const right = Math.max(...containing.map((rect) => rect.x + rect.w));
  const bottom = Math.max(...containing.map((rect) => rect.y + rect.h));
  return [
    { x: left, y: point.y },
    { x: right, y: point.y },
    { x: point.x, y: top },
    { x: point.x, y: bottom },
  ];
}

function dijkstra(count: number, weight: (from: number, to: number) => number | null, source: number, target: number) {
  const distance = new Array<number>(count).fill(Infinity);
  const previous = new Array<number>(count).fill(-1);
  const settled = new Array<boolean>(count).fill(false);
  distance[source] = 0;
  for (;;) {
    let current = -1;
    for (let index = 0; index < count; index += 1)
      if (!settled[index] && (current < 0 || distance[index] < distance[current])) current = index;
    if (current < 0 || distance[current] === Infinity) return null;
    if (current === target) break;
    settled[current] = true;
    for (let next = 0; next < count; next += 1) {
      if (settled[next] || next === current) continue;
      const cost = weight(current, next);
      if (cost === null) continue;
      if (distance[current] + cost < distance[next]) {
        distance[next] = distance[current] + cost;
        previous[next] = current;
      }
    }
  }
  const chain: number[] = [];
  for (let at = target; at >= 0; at = previous[at]) chain.unshift(at);
  return { chain, length: distance[target] };
}

/** The shortest walk from start to goal around the obstacles, or null when none exists. */
export function findPath(
  start: Point,
  goal: Point,
  obstacles: readonly Rect[],
  clearance = 30,
  area?: Rect,
): Point[] | null {
  if (area && (!insideArea(area, start) || !insideArea(area, goal))) return null;
  const grown = obstacles.map((rect) => grow(rect, clearance));
  const holding = (point: Point) => grown.filter((rect) => strictlyInside(rect, point));
  const startHolders = holding(start);
  const goalHolders = holding(goal);
  const candidates: Point[] = [
    ...grown.flatMap((rect) => [
      { x: rect.x, y: rect.y },
      { x: rect.x + rect.w, y: rect.y },
      { x: rect.x, y: rect.y + rect.h },
      { x: rect.x + rect.w, y: rect.y + rect.h },
    ]),
    ...exitPoints(start, startHolders),
    ...exitPoints(goal, goalHolders),
  ].filter((point) => (!area || insideArea(area, point)) && holding(point).length === 0);
  const points = [start, goal, ...candidates];

  const sees = (from: number, to: number): boolean => {
    const a = points[from];
    const b = points[to];
    const ends = [from, to];
    for (const rect of grown) {
      const heldEnd = ends.find((end) => (end === 0 ? startHolders : end === 1 ? goalHolders : []).includes(rect));
      if (heldEnd !== undefined) {
        const other = points[heldEnd === from ? to : from];
        const straight = Math.abs(a.x - b.x) < EPSILON || Math.abs(a.y - b.y) < EPSILON;
        if (!straight || strictlyInside(rect, other)) return false;
        continue;
      }
      if (segmentCrossesInterior(a, b, rect)) return false;
    }
    return true;
  };
  const result = dijkstra(
    points.length,
    (from, to) => (sees(from, to) ? Math.hypot(points[to].x - points[from].x, points[to].y - points[from].y) : null),
    0,
    1,
  );
  return result ? result.chain.map((index) => points[index]) : null;
}

export function pathLength(path: readonly Point[]): number {
  let total = 0;
  for (let index = 1; index < path.length; index += 1)
    total += Math.hypot(path[index].x - path[index - 1].x, path[index].y - path[index - 1].y);
  return total;
}

/** The point a fraction of the way along the path. */
export function pointAlong(path: readonly Point[], fraction: number): Point {
  const total = pathLength(path);
  let remaining = Math.min(1, Math.max(0, fraction)) * total;
  for (let index = 1; index < path.length; index += 1) {
    const a = path[index - 1];
    const b = path[index];
    const step = Math.hypot(b.x - a.x, b.y - a.y);
    if (remaining <= step && step > 0)
      return { x: a.x + ((b.x - a.x) * remaining) / step, y: a.y + ((b.y - a.y) * remaining) / step };
    remaining -= step;
  }
  return path[path.length - 1];
}

function distanceToRect(point: Point, rect: Rect): number {
  const dx = Math.max(rect.x - point.x, 0, point.x - (rect.x + rect.w));
  const dy = Math.max(rect.y - point.y, 0, point.y - (rect.y + rect.h));
  return Math.hypot(dx, dy);
}

type RouteNode = Point & { room: string | null; pair?: number };

const PASSAGE_DEPTH = 20;

/** The walk from a point in one room (null: outside) to a point in another, through the doors. */
export function findDoorRoute(
  rooms: readonly FloorRoom[],
  items: readonly OfficeItem[],
  startRoom: string | null,
  goalRoom: string | null,
  start: Point,
  goal: Point,
): Point[] | null {
  const byId = new Map(rooms.map((room) => [room.id, room]));
  if ((startRoom && !byId.has(startRoom)) || (goalRoom && !byId.has(goalRoom))) return null;
  const obstaclesOf = (room: string | null): Rect[] =>
    room === null
      ? rooms.map((each) => ({ x: each.x, y: each.y, w: each.w, h: each.h }))
      : items.filter((item) => item.teamId === room && item.type !== "rug").map(itemFootprint);
  const nodes: RouteNode[] = [
    { ...start, room: startRoom },
    { ...goal, room: goalRoom },
  ];
  for (const [roomId, doors] of roomDoors(rooms)) {
    const room = byId.get(roomId)!;
    for (const door of doors) {
      if (!door.leaf) continue;
      const centre = door.start + door.width / 2;
      const [inside, outside] = passagePoints(room, door.side, centre);
      const first = nodes.length;
      nodes.push({ ...inside, room: roomId, pair: first + 1 }, { ...outside, room: door.neighbor, pair: first });
    }
  }
  const usable = nodes.map(
    (node, index) =>
      index < 2 || obstaclesOf(node.room).every((rect) => distanceToRect(node, rect) >= (node.room === null ? 10 : 15)),
  );
  const paths = new Map<string, Point[] | null>();
  const edge = (from: number, to: number): Point[] | null => {
    const key = from < to ? `${from}:${to}` : `${to}:${from}`;
    if (paths.has(key)) {
      const known = paths.get(key)!;
      return known && from > to ? [...known].reverse() : known;
    }
    const path = edgePath(nodes, Math.min(from, to), Math.max(from, to), byId, obstaclesOf);
    paths.set(key, path);
    return path && from > to ? [...path].reverse() : path;
  };
  const result = dijkstra(
    nodes.length,
    (from, to) => {
      if (!usable[from] || !usable[to]) return null;
      const path = edge(from, to);
      return path ? pathLength(path) : null;
    },
    0,
    1,
  );
  if (!result) return null;
  const route: Point[] = [{ x: start.x, y: start.y }];
  for (let index = 1; index < result.chain.length; index += 1) {
    const path = edge(result.chain[index - 1], result.chain[index])!;
    route.push(...path.slice(1).map((point) => ({ x: point.x, y: point.y })));
  }
  return route;
}

function passagePoints(room: FloorRoom, side: string, centre: number): [Point, Point] {
  switch (side) {
    case "north":
      return [
        { x: centre, y: room.y + PASSAGE_DEPTH },
        { x: centre, y: room.y - PASSAGE_DEPTH },
      ];
    case "south":
      return [
        { x: centre, y: room.y + room.h - PASSAGE_DEPTH },
        { x: centre, y: room.y + room.h + PASSAGE_DEPTH },
      ];
    case "west":
      return [
        { x: room.x + PASSAGE_DEPTH, y: centre },
        { x: room.x - PASSAGE_DEPTH, y: centre },
      ];
    default:
      return [
        { x: room.x + room.w - PASSAGE_DEPTH, y: centre },
        { x: room.x + room.w + PASSAGE_DEPTH, y: centre },
      ];
  }
}

function edgePath(
  nodes: readonly RouteNode[],
  from: number,
  to: number,
  byId: ReadonlyMap<string, FloorRoom>,
  obstaclesOf: (room: string | null) => Rect[],
): Point[] | null {
  const a = nodes[from];
  const b = nodes[to];
  if (a.pair === to) {
    const rooms = [a.room, b.room];
    const blocked =
      [...byId.values()].some((room) => !rooms.includes(room.id) && segmentCrossesInterior(a, b, room)) ||
      rooms.some(
        (room) => room !== null && obstaclesOf(room).some((rect) => segmentCrossesInterior(a, b, grow(rect, 15))),
      );
    return blocked ? null : [a, b];
  }
  if (a.room !== b.room) return null;
  if (a.room === null) return findPath(a, b, obstaclesOf(null), 10);
  const room = byId.get(a.room)!;
  return findPath(a, b, obstaclesOf(a.room), 15, { x: room.x + 10, y: room.y + 10, w: room.w - 20, h: room.h - 20 });
}
