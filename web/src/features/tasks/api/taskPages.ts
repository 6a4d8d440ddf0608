import { backendClient, rowsOrThrow } from "@/platform/backend";
import { olderThanFilter, splitPage, TASK_PAGE_SIZE, type PageCursor } from "../model/keysetPage";

/** The task a comment or activity list belongs to. */
export interface TaskScope {
  accountId: string;
  projectId: string;
  taskId: string;
}

/**
 * One page of a task's rows from a table, newest first after the cursor,
 * handed back oldest first. Deleted rows are left out where the table keeps them.
 */
export async function readTaskPage<T extends PageCursor>(
  table: string,
  scope: TaskScope,
  cursor: PageCursor | null,
  skipDeleted: boolean,
) {
  let query = backendClient
    .from(table)
    .select("*")
    .eq("account_id", scope.accountId)
    .eq("project_id", scope.projectId)
    .eq("task_id", scope.taskId);
  if (skipDeleted) query = query.is("deleted_at", null);
  if (cursor) query = query.or(olderThanFilter(cursor));
  const rows = rowsOrThrow<T>(
    await query
      .order("created_at", { ascending: false })
      .order("id", { ascending: false })
      .limit(TASK_PAGE_SIZE + 1),
  );
  return splitPage(rows, TASK_PAGE_SIZE);
}
