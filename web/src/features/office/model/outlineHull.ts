// The outline of one piece of furniture on the plan: the top-down convex
// hull of each part it is built from, kept only where it shows.
export type PlanPoint = { x: number; y: number };
/** One part's outline: its hull, its colour, its area and the height of its top (for drawing order). */
export type OutlinePart = { points: PlanPoint[]; color: string; area: number; top: number };

const MIN_AREA = 36;
/** Parts thinner than this in one direction (a rail, a screen) are drawn this thick. */
const MIN_THICKNESS = 8;

const cross = (o: PlanPoint, a: PlanPoint, b: PlanPoint) => (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);

/** The convex hull (monotone chain), counter-clockwise in plan axes, without repeated or collinear points. */
export function convexHull(points: readonly PlanPoint[]): PlanPoint[] {
  const sorted = [...points].sort((a, b) => a.x - b.x || a.y - b.y);
  const unique = sorted.filter((point, index) => {
    const previous = sorted[index - 1];
    return !previous || previous.x !== point.x || previous.y !== point.y;
  });
  if (unique.length < 3) return unique;
  const chain = (ordered: PlanPoint[]) => {
    const half: PlanPoint[] = [];
    for (const point of ordered) {
      while (half.length >= 2 && cross(half[half.length - 2], half[half.length - 1], point) <= 0) half.pop();
      half.push(point);
    }
    half.pop();
    return half;
  };
  return [...chain(unique), ...chain([...unique].reverse())];
}

export function polygonArea(points: readonly PlanPoint[]): number {
  let twice = 0;
  points.forEach((point, index) => {
    const next = points[(index + 1) % points.length];
    twice += point.x * next.y - next.x * point.y;
  });
  return Math.abs(twice) / 2;
}

/** A hull under the minimum thickness in exactly one direction, stretched about its centre to that thickness. */
function thickened(hull: PlanPoint[]): PlanPoint[] {
  const xs = hull.map((point) => point.x);
  const ys = hull.map((point) => point.y);
  const extent = { x: Math.max(...xs) - Math.min(...xs), y: Math.max(...ys) - Math.min(...ys) };
  if (extent.x < 1 || extent.y < 1) return hull;
  const thinX = extent.x < MIN_THICKNESS;
  const thinY = extent.y < MIN_THICKNESS;
  if (thinX === thinY) return hull;
  const centre = { x: (Math.max(...xs) + Math.min(...xs)) / 2, y: (Math.max(...ys) + Math.min(...ys)) / 2 };
  return hull.map((point) =>
    thinX
      ? { x: centre.x + ((point.x - centre.x) * MIN_THICKNESS) / extent.x, y: point.y }
      : { x: point.x, y: centre.y + ((point.y - centre.y) * MIN_THICKNESS) / extent.y },
  );
}

const tenth = (value: number) => Math.round(value * 10) / 10 || 0;

/** The outline of one part from its vertices seen from above, or null when it is too small to show. */
export function outlinePart(points: readonly PlanPoint[], color: string, top: number): OutlinePart | null {
  const hull = convexHull(points);
  if (hull.length < 3 || polygonArea(hull) < MIN_AREA) return null;
  const shown = thickened(hull).map((point) => ({ x: tenth(point.x), y: tenth(point.y) }));
  return { points: shown, color, area: polygonArea(shown), top };
}

/** Largest first, then the lowest top first: what stands on something is drawn over it. */
export function orderOutline(parts: readonly OutlinePart[]): OutlinePart[] {
  return [...parts].sort((a, b) => b.area - a.area || a.top - b.top);
}
