import { useCallback, useSyncExternalStore } from "react";
import { EMPTY_HISTORY, type HistoryStacks } from "./history";

// One undo history per project in a window: the project's board and its
// Gantt chart add their steps to it and undo from it, whichever made them.
// The workspace board keeps one for the account's tasks.
const stacksByKey = new Map<string, HistoryStacks>();
const listeners = new Set<() => void>();

export function projectHistoryKey(projectId: string): string {
  return `project:${projectId}`;
}

export function accountHistoryKey(accountId: string): string {
  return `account:${accountId}`;
}

export function readHistory(key: string | null): HistoryStacks {
  return (key !== null && stacksByKey.get(key)) || EMPTY_HISTORY;
}

export function changeHistory(key: string | null, change: (stacks: HistoryStacks) => HistoryStacks): void {
  if (key === null) return;
  stacksByKey.set(key, change(readHistory(key)));
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The history under `key` (none without one), redrawn when any view changes it. */
export function useSharedHistory(key: string | null) {
  const history = useSyncExternalStore(subscribe, () => readHistory(key));
  const change = useCallback((update: (stacks: HistoryStacks) => HistoryStacks) => changeHistory(key, update), [key]);
  const read = useCallback(() => readHistory(key), [key]);
  return { history, change, read };
}
