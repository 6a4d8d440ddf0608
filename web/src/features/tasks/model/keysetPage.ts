/** Comments and activity events come 30 to a page, newest first. */
export const TASK_PAGE_SIZE = 30;

/** Where the next older page starts: the oldest row shown so far. */
export interface PageCursor {
  created_at: string;
  id: string;
}

/**
 * Rows strictly older than the cursor in (created_at, id) order, for the
 * PostgREST "or" filter. The values are quoted, so a timestamp's ":" and
 * "+" cannot change the filter.
 */
export function olderThanFilter(cursor: PageCursor): string {
  const at = JSON.stringify(cursor.created_at);
  const id = JSON.stringify(cursor.id);
  return `created_at.lt.${at},and(created_at.eq.${at},id.lt.${id})`;
}

/** A page of newest rows: one more than the page is read to learn whether an older page exists. */
export function splitPage<T extends PageCursor>(rows: readonly T[], pageSize: number) {
  const hasMore = rows.length > pageSize;
  const page = rows.slice(0, pageSize);
  return {
    oldestFirst: [...page].reverse(),
    hasMore,
    nextCursor: hasMore ? { created_at: page[page.length - 1].created_at, id: page[page.length - 1].id } : null,
  };
}
