// The persona window around the mascot's body: how the body's logical
// position maps to the window's physical one, and how large the window must
// be for the (stretched and tilted) body.
import type { Body, Bounds, Squash } from "./physics";

export type Point = { x: number; y: number };
export type Size = { width: number; height: number };

/** Where the body sits on the screen and inside its window. */
export type Geometry = {
  scale: number;
  /** The work area's position, physical pixels. */
  origin: Point;
  /** The body's top-left inside the window, logical pixels. */
  anchor: { left: number; top: number };
  bounds: Bounds;
};

export const AVATAR_SIZE: Size = { width: 128, height: 148 };
export const MASCOT_BODY: Size = { width: 124, height: 144 };
const INSET = 2;

export function bodyFromWindow(frame: Point, geometry: Geometry): Point {
  return {
    x: (frame.x - geometry.origin.x) / geometry.scale + geometry.anchor.left,
    y: (frame.y - geometry.origin.y) / geometry.scale + geometry.anchor.top,
  };
}

export function windowFromBody(body: Point, geometry: Geometry): Point {
  return {
    x: Math.round(geometry.origin.x + (body.x - geometry.anchor.left) * geometry.scale),
    y: Math.round(geometry.origin.y + (body.y - geometry.anchor.top) * geometry.scale),
  };
}

/** The CSS transform of the body: a lean and a squash about the grab point. */
export function bodyTransform(squash: Squash): string {
  return `rotate(${squash.tilt}rad) scale(${1 / Math.sqrt(squash.stretch)}, ${squash.stretch})`;
}

/** The bounding box of the transformed body, in the body's own coordinates, at least the untransformed box. */
export function transformedBox(
  size: Size,
  squash: Squash,
  grab: Point = { x: size.width / 2, y: size.height },
): { left: number; top: number; right: number; bottom: number } {
  const cos = Math.cos(squash.tilt);
  const sin = Math.sin(squash.tilt);
  const sx = 1 / Math.sqrt(squash.stretch);
  const sy = squash.stretch;
  const box = { left: 0, top: 0, right: size.width, bottom: size.height };
  for (const corner of [
    { x: 0, y: 0 },
    { x: size.width, y: 0 },
    { x: 0, y: size.height },
    { x: size.width, y: size.height },
  ]) {
    const dx = (corner.x - grab.x) * sx;
    const dy = (corner.y - grab.y) * sy;
    const x = grab.x + dx * cos - dy * sin;
    const y = grab.y + dx * sin + dy * cos;
    box.left = Math.min(box.left, x);
    box.top = Math.min(box.top, y);
    box.right = Math.max(box.right, x);
    box.bottom = Math.max(box.bottom, y);
  }
  return box;
}

/**
 * The window the body needs: the body's offset inside it (the anchor) and
 * its logical size, never smaller than the avatar window.
 */
export function windowAroundBody(
  body: Pick<Body, "x" | "y">,
  squash: Squash,
  grab?: Point,
): { anchor: { left: number; top: number }; size: Size } {
  const box = transformedBox(MASCOT_BODY, squash, grab);
  const left = Math.min(Math.round(INSET - box.left), Math.max(0, body.x));
  const top = Math.min(Math.round(INSET - box.top), Math.max(0, body.y));
  return {
    anchor: { left, top },
    size: {
      width: Math.max(AVATAR_SIZE.width, Math.ceil(left + box.right + INSET)),
      height: Math.max(AVATAR_SIZE.height, Math.ceil(top + box.bottom + INSET)),
    },
  };
}
