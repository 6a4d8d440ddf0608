// Where the result list and the person popover sit under the search field:
// as wide as they ask, and shifted sideways so that they stay inside the window.

const EDGE = 8;

/** A width of `widthRem` rem (24 for the list), or the window less 1 rem when that is narrower. */
export function listWidth(windowWidth: number, rem: number, widthRem = 24): number {
  return Math.min(widthRem * rem, windowWidth - rem);
}

/**
 * The list's left edge relative to the field's: centred under the field,
 * then moved so that it keeps at least 8 px from either window edge.
 */
export function listLeft(field: { left: number; width: number }, width: number, windowWidth: number): number {
  const centred = field.left + (field.width - width) / 2;
  const inside = Math.max(EDGE, Math.min(centred, windowWidth - EDGE - width));
  return inside - field.left;
}
