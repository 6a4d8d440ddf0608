// The band over the top of the 3D floor that fades out the far horizon: it
// reaches 112 pixels below where the far edge of the landscape meets the page.
import { boundsOf, landscapeFrame } from "../exterior/landscape";
import type { Rect } from "../model/officeItems";

const BELOW_EDGE = 112;

/** The mask's gradient: (232, 238, 235) at 68% on top, 38% at 45%, 10% at 80%, clear at the bottom. */
export const HORIZON_MASK_GRADIENT =
  "linear-gradient(to bottom, rgb(232 238 235 / 0.68) 0%, rgb(232 238 235 / 0.38) 45%, rgb(232 238 235 / 0.1) 80%, rgb(232 238 235 / 0) 100%)";

/**
 * The mask's height in page pixels: from the top down to 112 below the
 * landscape's far corner (the one farthest from the camera, seen from above),
 * `toPageY` giving a ground point's page y.
 */
export function horizonMaskHeight(
  rooms: readonly Rect[],
  camera: { x: number; y: number },
  toPageY: (x: number, y: number) => number,
  canvasHeight: number,
): number {
  const bounds = boundsOf(rooms);
  if (!bounds) return 0;
  const frame = landscapeFrame(bounds);
  const corners: Array<[number, number]> = [
    [frame.x, frame.y],
    [frame.x + frame.w, frame.y],
    [frame.x, frame.y + frame.h],
    [frame.x + frame.w, frame.y + frame.h],
  ];
  const away = ([x, y]: [number, number]) => Math.hypot(x - camera.x, y - camera.y);
  const far = corners.reduce((best, corner) => (away(corner) > away(best) ? corner : best));
  return Math.max(0, Math.min(canvasHeight, Math.round(toPageY(...far) + BELOW_EDGE)));
}
