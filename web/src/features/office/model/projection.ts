// The 3D floor's projection of plan points onto the view plane, shared by
// the scene's camera and the page elements laid over the canvas.
import type { Rect } from "./officeItems";

export const ELEVATION = Math.atan(1 / Math.SQRT2);
export const WALL_HEIGHT = 96;
export const AVATAR_HEIGHT = 56;

export type Perspective = { x: number; y: number; z: number; distance: number };

export function perspectiveOf(bounds: Rect): Perspective {
  return {
    x: bounds.x + bounds.w / 2,
    y: bounds.y + bounds.h / 2,
    z: 44,
    distance: Math.max(600, 1.35 * Math.sqrt(bounds.w ** 2 + bounds.h ** 2 + 104 ** 2)),
  };
}

/** A plan point at a height, on the view plane (plan units, origin at the perspective centre). */
export function projectPoint(x: number, y: number, z: number, angle: number, p: Perspective, elevation = ELEVATION) {
  const dx = x - p.x;
  const dy = y - p.y;
  const rx = dx * Math.cos(angle) - dy * Math.sin(angle);
  const ry = dx * Math.sin(angle) + dy * Math.cos(angle);
  const l = (rx + ry) / Math.SQRT2;
  const hz = z - p.z;
  const f = (p.distance * Math.sqrt(1.5)) / (p.distance - l * Math.cos(elevation) - hz * Math.sin(elevation));
  return { x: ((rx - ry) / Math.SQRT2) * f, y: (l * Math.sin(elevation) - hz * Math.cos(elevation)) * f };
}

/** A view-plane point taken back to the plan at a given height. */
export function unprojectPoint(
  vx: number,
  vy: number,
  z: number,
  angle: number,
  p: Perspective,
  elevation = ELEVATION,
) {
  const k = p.distance * Math.sqrt(1.5);
  const hz = z - p.z;
  const c = Math.cos(elevation);
  const s = Math.sin(elevation);
  // vy (D - l c - hz s) = (l s - hz c) k  →  l (s k + vy c) = vy (D - hz s) + hz c k
  const l = (vy * (p.distance - hz * s) + hz * c * k) / (s * k + vy * c);
  const f = k / (p.distance - l * c - hz * s);
  const across = vx / f;
  const rx = (across + l) / Math.SQRT2;
  const ry = (l - across) / Math.SQRT2;
  const dx = rx * Math.cos(angle) + ry * Math.sin(angle);
  const dy = -rx * Math.sin(angle) + ry * Math.cos(angle);
  return { x: p.x + dx, y: p.y + dy };
}

/** The camera's place and aim in world coordinates (plan x → x, plan y → z, height → y). */
export function cameraPose(angle: number, p: Perspective, elevation = ELEVATION) {
  const d = (p.distance * Math.cos(elevation)) / Math.SQRT2;
  return {
    position: [
      p.x + d * (Math.cos(angle) + Math.sin(angle)),
      p.z + p.distance * Math.sin(elevation),
      p.y + d * (Math.cos(angle) - Math.sin(angle)),
    ] as const,
    target: [p.x, p.z, p.y] as const,
    near: p.distance / 10,
    far: Math.max(50_000, 4 * p.distance),
  };
}

/** The vertical field of view, in degrees, that draws the plane at the given scale. */
export function fieldOfView(canvasHeight: number, p: Perspective, scale: number): number {
  return (2 * Math.atan(canvasHeight / (2 * p.distance * Math.sqrt(1.5) * scale)) * 180) / Math.PI;
}

/** The view-plane bounds of the rooms: corners from just below the floor to the top of the walls, 5 outside. */
export function projectedBounds(rooms: readonly Rect[], angle: number, p: Perspective): Rect {
  const points = rooms.flatMap((room) =>
    [room.x - 5, room.x + room.w + 5].flatMap((x) =>
      [room.y - 5, room.y + room.h + 5].flatMap((y) => [-8, WALL_HEIGHT].map((z) => projectPoint(x, y, z, angle, p))),
    ),
  );
  if (points.length === 0) return { x: -550, y: -390, w: 1100, h: 780 };
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  return {
    x: Math.min(...xs),
    y: Math.min(...ys),
    w: Math.max(...xs) - Math.min(...xs),
    h: Math.max(...ys) - Math.min(...ys),
  };
}
