export const BOARD_COLUMN_WIDTH = 280;
export const BOARD_COLUMN_GAP = 12;

/** The frozen keys stored as a JSON array of non-empty strings; anything else reads as none. */
export function parseFrozenColumns(raw: string | null): string[] {
  if (raw === null) return [];
  try {
    const value: unknown = JSON.parse(raw);
    if (!Array.isArray(value) || !value.every((key) => typeof key === "string" && key !== "")) return [];
    return [...new Set(value as string[])];
  } catch {
    return [];
  }
}

export interface FrozenPlacement {
  side: "left" | "right";
  /** Distance from that side's edge, in pixels. */
  offset: number;
}

/**
 * Frozen columns in the first half of the board stick to the left edge,
 * the others to the right, each offset by the frozen columns between it
 * and its edge.
 */
export function frozenPlacements(
  columnKeys: readonly string[],
  frozen: readonly string[],
): Record<string, FrozenPlacement> {
  const half = Math.ceil(columnKeys.length / 2);
  const step = BOARD_COLUMN_WIDTH + BOARD_COLUMN_GAP;
  const placements: Record<string, FrozenPlacement> = {};
  let left = 0;
  columnKeys.forEach((key, index) => {
    if (index >= half || !frozen.includes(key)) return;
    placements[key] = { side: "left", offset: left * step };
    left += 1;
  });
  let right = 0;
  for (let index = columnKeys.length - 1; index >= half; index -= 1) {
    const key = columnKeys[index];
    if (!frozen.includes(key)) continue;
    placements[key] = { side: "right", offset: right * step };
    right += 1;
  }
  return placements;
}

/** The board track's least width for the given number of columns. */
export function boardTrackWidth(columnCount: number): number {
  return columnCount * BOARD_COLUMN_WIDTH + Math.max(columnCount - 1, 0) * BOARD_COLUMN_GAP;
}
