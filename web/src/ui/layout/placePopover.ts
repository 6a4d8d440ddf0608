// Where a popover opens beside its anchor inside a container: downwards from
// an anchor in the upper half and rightwards from one in the left half,
// flipped when it would pass an edge, then clamped inside.
export const POPOVER_GAP = 8;
export const POPOVER_MARGIN = 8;

export type Rect = { x: number; y: number; width: number; height: number };
export type Corner = "bottom-right" | "bottom-left" | "top-right" | "top-left";
export type Placement = { x: number; y: number; corner: Corner };

export function placePopover(
  anchor: Rect,
  size: { width: number; height: number },
  container: { width: number; height: number },
  topInset = 0,
): Placement {
  const top = POPOVER_MARGIN + topInset;
  const bottom = container.height - POPOVER_MARGIN;
  const left = POPOVER_MARGIN;
  const right = container.width - POPOVER_MARGIN;
  const centreX = anchor.x + anchor.width / 2;
  const centreY = anchor.y + anchor.height / 2;

  const below = anchor.y + anchor.height + POPOVER_GAP;
  const above = anchor.y - POPOVER_GAP - size.height;
  let down = centreY < container.height / 2;
  if (down && below + size.height > bottom && above >= top) down = false;
  else if (!down && above < top && below + size.height <= bottom) down = true;

  const toRight = anchor.x + anchor.width + POPOVER_GAP;
  const toLeft = anchor.x - POPOVER_GAP - size.width;
  let rightwards = centreX < container.width / 2;
  if (rightwards && toRight + size.width > right && toLeft >= left) rightwards = false;
  else if (!rightwards && toLeft < left && toRight + size.width <= right) rightwards = true;

  const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));
  return {
    x: clamp(rightwards ? toRight : toLeft, left, right - size.width),
    y: clamp(down ? below : above, top, bottom - size.height),
    corner: `${down ? "bottom" : "top"}-${rightwards ? "right" : "left"}`,
  };
}
