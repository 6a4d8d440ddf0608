import type { LayoutFrame } from "../layout/buildLayout";
import type { Camera } from "./graphRenderer";

// Camera arithmetic of the graph view: fitting the frame, zooming about a
// point, and finding the node under the pointer through the frame's grid.

const MIN_SCALE = 0.001;
const MAX_SCALE = 1e10;
export const HIT_RADIUS_PX = 13;

export const clampScale = (scale: number) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));

/** The camera that shows the whole frame centred in the canvas. */
export function fitCamera(bounds: LayoutFrame["bounds"], width: number, height: number): Camera {
  const [x0, y0, x1, y1] = bounds;
  const scale = clampScale(
    Math.min(
      Math.max(120, width - 100) / Math.max(1e-7, x1 - x0),
      Math.max(120, height - 120) / Math.max(1e-7, y1 - y0),
    ),
  );
  return { scale, x: width / 2 - ((x0 + x1) / 2) * scale, y: height / 2 - ((y0 + y1) / 2) * scale };
}

/** The camera zoomed by a factor with the anchor point (in canvas pixels) kept in place. */
export function zoomAbout(camera: Camera, factor: number, anchorX: number, anchorY: number): Camera {
  const scale = clampScale(camera.scale * factor);
  const applied = scale / camera.scale;
  return { scale, x: anchorX - (anchorX - camera.x) * applied, y: anchorY - (anchorY - camera.y) * applied };
}

const percentFormats = new Map<string, Intl.NumberFormat>();

/** The zoom indicator: per cent of the fit scale, compact, one decimal at most. */
export function zoomPercent(scale: number, baseScale: number, locale = "it"): string {
  const percent = Math.round((scale / baseScale) * 100);
  let format = percentFormats.get(locale);
  if (!format)
    percentFormats.set(
      locale,
      (format = new Intl.NumberFormat(locale, { notation: "compact", maximumFractionDigits: 1 })),
    );
  return format.format(percent);
}

/** The nearest node within 13 CSS pixels of the point, or null; of equal ones the later examined. */
export function hitNode(frame: LayoutFrame, camera: Camera, px: number, py: number): number | null {
  const x = (px - camera.x) / camera.scale;
  const y = (py - camera.y) / camera.scale;
  const radius = HIT_RADIUS_PX / camera.scale;
  const [x0, y0, x1, y1] = frame.bounds;
  const cell = (value: number, low: number, high: number) =>
    Math.min(frame.grid - 1, Math.max(0, Math.floor(((value - low) / Math.max(1, high - low)) * frame.grid)));
  let best: number | null = null;
  let bestDistance = radius * radius;
  for (let row = cell(y - radius, y0, y1); row <= cell(y + radius, y0, y1); row++) {
    for (let column = cell(x - radius, x0, x1); column <= cell(x + radius, x0, x1); column++) {
      const at = row * frame.grid + column;
      for (let k = frame.binOffsets[at]; k < frame.binOffsets[at + 1]; k++) {
        const node = frame.bins[k];
        const dx = frame.positions[2 * node] - x;
        const dy = frame.positions[2 * node + 1] - y;
        const distance = dx * dx + dy * dy;
        if (distance <= bestDistance) {
          bestDistance = distance;
          best = node;
        }
      }
    }
  }
  return best;
}
