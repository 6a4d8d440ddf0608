// Where the result list sits under the search field: as wide as the list
// asks, and shifted sideways so that it stays inside the window.

const EDGE = 8;

/** The list's width: 24 rem, or the window less 1 rem when that is narrower. */
export function listWidth(windowWidth: number, rem: number): number {
  return Math.min(24 * rem, windowWidth - rem);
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
