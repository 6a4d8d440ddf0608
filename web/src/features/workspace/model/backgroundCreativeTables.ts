// The creative tables still working after their window was left: a small
// list for the whole page, kept by the creative table, shown by the header.

export interface BackgroundCreativeTable {
  sessionId: string;
  userId: string;
  accountId: string;
  projectName: string;
  title: string;
  agentNames: string[];
}

let entries: readonly BackgroundCreativeTable[] = [];
const listeners = new Set<() => void>();

/** Adds or replaces a session's entry, or removes it with null; listeners hear only of a real change. */
export function setBackgroundCreativeTable(sessionId: string, entry: BackgroundCreativeTable | null): void {
  const present = entries.find((item) => item.sessionId === sessionId);
  if (entry === null ? present === undefined : JSON.stringify(present) === JSON.stringify(entry)) return;
  const others = entries.filter((item) => item.sessionId !== sessionId);
  entries = entry === null ? others : [...others, entry];
  for (const listener of listeners) listener();
}

export function backgroundCreativeTables(): readonly BackgroundCreativeTable[] {
  return entries;
}

export function subscribeBackgroundCreativeTables(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
