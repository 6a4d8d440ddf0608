// The arcade's four games and the fixed parts of their boards.

export const GAME_KINDS = ["quiz", "memory", "words", "draw"] as const;
export type GameKind = (typeof GAME_KINDS)[number];

export const GAME_ICONS: Record<GameKind, string> = { quiz: "⚡", memory: "🃏", words: "💣", draw: "🎨" };

export const MEMORY_SYMBOLS = ["🍋", "🍒", "🍇", "🍉", "🥝", "🍊", "🍓", "🍍"] as const;

export const BOARD_COLOURS = [
  { color: "#243047", name: "black" },
  { color: "#ef476f", name: "pink" },
  { color: "#f7b32b", name: "yellow" },
  { color: "#06a77d", name: "green" },
  { color: "#3976e8", name: "blue" },
  { color: "#ffffff", name: "eraser" },
] as const;

export const BOARD_WIDTHS = [
  { width: 3, name: "fine" },
  { width: 7, name: "medium" },
  { width: 14, name: "large" },
] as const;

export const BOARD_SIZE = { width: 900, height: 500 } as const;

export const isGameKind = (value: unknown): value is GameKind => GAME_KINDS.includes(value as GameKind);

/** Ranks of a finished match: equal scores share one. */
export function rankPlayers<T extends { score: number }>(players: readonly T[]): Array<T & { rank: number }> {
  return [...players]
    .sort((a, b) => b.score - a.score)
    .map((player, _, all) => ({ ...player, rank: 1 + all.filter((other) => other.score > player.score).length }));
}
