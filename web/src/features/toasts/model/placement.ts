import { TOAST_ANCHORED_BOTTOM_PX, TOAST_EDGE_OFFSET_PX, TOAST_GAP_PX } from "./constants";

const BUBBLE_MAX_WIDTH = 300;
const HEAD_CLEARANCE = 44;
const TAIL_INSET = 18;

export type Box = { left: number; top: number; right: number; bottom: number };

export type BubblePlacement = {
  side: "above" | "below";
  left: number;
  top: number | null;
  bottom: number | null;
  tail: number;
};

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

/** Stack height of the visible toasts, with the gap between each two. */
export function stackHeight(heights: number[]): number {
  if (heights.length === 0) return 0;
  return heights.reduce((sum, height) => sum + height, 0) + TOAST_GAP_PX * (heights.length - 1);
}

/**
 * Where the speech bubble goes next to the mascot: above the anchor when it
 * fits, else below, always inside the viewport, with the tail pointing at
 * the anchor's x.
 */
export function computeBubblePlacement(input: {
  stackHeight: number;
  widestToast: number;
  viewport: { width: number; height: number };
  anchor: Box;
  pointX: number;
}): BubblePlacement {
  const { stackHeight: h, viewport, anchor, pointX } = input;
  const edge = TOAST_EDGE_OFFSET_PX;
  const width = Math.min(input.widestToast, BUBBLE_MAX_WIDTH, viewport.width - 2 * edge);
  const left = clamp(pointX - width / 2, edge, viewport.width - edge - width);
  const side = anchor.top >= h + edge + HEAD_CLEARANCE ? "above" : "below";
  const tail = clamp(pointX - left, TAIL_INSET, width - TAIL_INSET);
  if (side === "above") {
    const bottom = clamp(
      viewport.height - anchor.top + HEAD_CLEARANCE,
      TOAST_ANCHORED_BOTTOM_PX,
      viewport.height - h - edge,
    );
    return { side, left, top: null, bottom, tail };
  }
  const top = clamp(anchor.bottom + TOAST_GAP_PX, edge, viewport.height - h - TOAST_ANCHORED_BOTTOM_PX);
  return { side, left, top, bottom: null, tail };
}
