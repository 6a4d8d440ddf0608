import { periodKey, updatePeriod, type UpdatePeriod } from "./cardFacts";

/** A row of a column: a period heading, a card, or the drop placeholder. */
export type ColumnRow<T> =
  | { kind: "heading"; key: string; period: UpdatePeriod }
  | { kind: "card"; key: string; task: T; index: number }
  | { kind: "placeholder"; key: string };

/**
 * The rows a column draws: its cards grouped by the period of their last
 * update, newest first, the drop placeholder before the card at the
 * target index (or after the last).
 */
export function columnRows<T extends { id: string; updated_at?: string }>(
  cards: readonly T[],
  today: string,
  placeholderAt: number | null,
): ColumnRow<T>[] {
  const groups = new Map<string, { period: UpdatePeriod; rank: number; cards: { task: T; index: number }[] }>();
  cards.forEach((task, index) => {
    const period = updatePeriod(task.updated_at, today);
    const key = periodKey(period);
    const group = groups.get(key) ?? { period, rank: periodRank(period), cards: [] };
    group.cards.push({ task, index });
    groups.set(key, group);
  });
  const rows: ColumnRow<T>[] = [];
  const ordered = [...groups.entries()].sort((a, b) => a[1].rank - b[1].rank);
  for (const [key, group] of ordered) {
    if (ordered.length > 1 || key !== "today") rows.push({ kind: "heading", key: `h:${key}`, period: group.period });
    for (const card of group.cards) {
      if (card.index === placeholderAt) rows.push({ kind: "placeholder", key: "placeholder" });
      rows.push({ kind: "card", key: card.task.id, task: card.task, index: card.index });
    }
  }
  if (placeholderAt !== null && placeholderAt >= cards.length) rows.push({ kind: "placeholder", key: "placeholder" });
  return rows;
}

const KIND_RANK = { today: 0, yesterday: 1, days: 2, weeks: 3, months: 4, years: 5, unknown: 6 } as const;

function periodRank(period: UpdatePeriod): number {
  return KIND_RANK[period.kind] * 10_000 + ("count" in period ? period.count : 0);
}
