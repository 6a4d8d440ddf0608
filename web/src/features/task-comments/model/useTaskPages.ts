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
  const generation = useRef(0);
  const latest = useRef({ scope, source, onReset });
  latest.current = { scope, source, onReset };
  const key = scope ? `${scope.accountId}:${scope.projectId}:${scope.taskId}` : "";

  const loadPage = useCallback(async (older: boolean) => {
    const { scope: current, source: from } = latest.current;
    if (!current) return;
    const mine = generation.current;
    setLoading(true);
    try {
      const page = await from.load(current, older ? cursor.current : null);
      if (mine !== generation.current) return;
      if (older || !cursor.current) {
        cursor.current = page.nextCursor;
        setHasMore(page.hasMore);
      }
      setItems((list) => from.merge(list, page.items));
      setError(null);
    } catch (failure) {
      if (mine === generation.current)
        setError(failure instanceof Error && failure.message ? failure.message : from.failureText);
    } finally {
      if (mine === generation.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    generation.current += 1;
    cursor.current = null;
    latest.current.onReset();
    setItems([]);
    setHasMore(false);
    void loadPage(false);
  }, [key, loadPage]);

  return { items, setItems, loading, error, setError, hasMore, loadPage };
}
