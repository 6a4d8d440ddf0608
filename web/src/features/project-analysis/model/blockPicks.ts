// The blocks a reader picks to ask about or to have rewritten together: a
// plain pick toggles one block, a shift-pick adds the whole range from the
// last picked block.
import type { MarkdownBlock } from "./markdownBlocks";

export interface BlockPicks {
  /** Starts of the picked blocks, in text order. */
  starts: number[];
  /** The block picked last, where a range begins. */
  anchor: number | null;
}

export const NO_PICKS: BlockPicks = { starts: [], anchor: null };

export function pickBlock(
  blocks: readonly MarkdownBlock[],
  picks: BlockPicks,
  start: number,
  range: boolean,
): BlockPicks {
  const order = blocks.map((block) => block.start);
  const at = order.indexOf(start);
  if (at < 0) return picks;
  const from = picks.anchor === null ? -1 : order.indexOf(picks.anchor);
  let chosen: Set<number>;
  if (range && from >= 0) {
    chosen = new Set([...picks.starts, ...order.slice(Math.min(from, at), Math.max(from, at) + 1)]);
  } else {
    chosen = new Set(picks.starts);
    if (chosen.has(start)) chosen.delete(start);
    else chosen.add(start);
  }
  return { starts: order.filter((item) => chosen.has(item)), anchor: start };
}
