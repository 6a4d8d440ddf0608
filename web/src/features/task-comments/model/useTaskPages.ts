import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import type { PageCursor, TaskScope } from "@/features/tasks";

export interface TaskPage<T> {
  items: readonly T[];
  nextCursor: PageCursor | null;
  hasMore: boolean;
}

export interface TaskPagesSource<T> {
  load(scope: TaskScope, cursor: PageCursor | null): Promise<TaskPage<T>>;
  /** The list with the incoming entries merged in, in the list's order. */
  merge(list: readonly T[], incoming: readonly T[]): T[];
  /** The text of a failed read that carries no message of its own. */
  failureText: string;
}

export interface TaskPages<T> {
  items: T[];
  setItems: Dispatch<SetStateAction<T[]>>;
  loading: boolean;
  error: string | null;
  setError(message: string | null): void;
  hasMore: boolean;
  /** Reads the newest page again, or (older) the page before the oldest one read. */
  loadPage(older: boolean): Promise<void>;
  /**
   * Reads older pages until an entry matches, there is nothing older, or the
   * place reached stops moving; answers whether one matched.
   */
  ensureItem(match: (item: T) => boolean): Promise<boolean>;
}

/**
 * A task's list read newest first in keyset pages, older pages on demand.
 * A read again of the newest page keeps the place reached, and a read that
 * answers after the task changed is dropped. `onReset` runs when the task
 * changes, before its first page is read.
 */
export function useTaskPages<T>(
  scope: TaskScope | null,
  source: TaskPagesSource<T>,
  onReset: () => void = () => undefined,
): TaskPages<T> {
  const [items, setItems] = useState<T[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [hasMore, setHasMore] = useState(false);
  const cursor = useRef<PageCursor | null>(null);
  const more = useRef(false);
  const shown = useRef<T[]>(items);
  shown.current = items;
  const generation = useRef(0);
  const latest = useRef({ scope, source, onReset });
  latest.current = { scope, source, onReset };
  const key = scope ? `${scope.accountId}:${scope.projectId}:${scope.taskId}` : "";

  /** The page's entries, or null when the read failed or the task changed meanwhile. */
  const readPage = useCallback(async (older: boolean): Promise<readonly T[] | null> => {
    const { scope: current, source: from } = latest.current;
    if (!current) return null;
    const mine = generation.current;
    setLoading(true);
    try {
      const page = await from.load(current, older ? cursor.current : null);
      if (mine !== generation.current) return null;
      if (older || !cursor.current) {
        cursor.current = page.nextCursor;
        more.current = page.hasMore;
        setHasMore(page.hasMore);
      }
      setItems((list) => from.merge(list, page.items));
      setError(null);
      return page.items;
    } catch (failure) {
      if (mine === generation.current)
        setError(failure instanceof Error && failure.message ? failure.message : from.failureText);
      return null;
    } finally {
      if (mine === generation.current) setLoading(false);
    }
  }, []);
  const loadPage = useCallback(async (older: boolean) => void (await readPage(older)), [readPage]);

  const ensureItem = useCallback(
    async (match: (item: T) => boolean) => {
      if (shown.current.some(match)) return true;
      let page = cursor.current ? [] : await readPage(false);
      let reached = "";
      while (page !== null && !page.some(match)) {
        const place = JSON.stringify(cursor.current);
        if (!more.current || !cursor.current || place === reached) return false;
        reached = place;
        page = await readPage(true);
      }
      return page !== null;
    },
    [readPage],
  );

  useEffect(() => {
    generation.current += 1;
    cursor.current = null;
    more.current = false;
    latest.current.onReset();
    setItems([]);
    setHasMore(false);
    void loadPage(false);
  }, [key, loadPage]);

  return { items, setItems, loading, error, setError, hasMore, loadPage, ensureItem };
}
