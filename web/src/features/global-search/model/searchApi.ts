// The backend reads of the header's search.
import { backendClient, callOfficeRpc, fetchAllPages, fetchInChunks, rowsOrThrow } from "@/platform/backend";
import type { DirectoryRow, NumberedTask } from "./searchOptions";

export interface DirectoryQuery {
  roomId?: string | null;
  query?: string;
  presentOnly?: boolean;
  limit: number;
  offset: number;
}

/** The people of an account's office directory matching the query. */
export async function loadOfficeDirectory(accountId: string, options: DirectoryQuery): Promise<DirectoryRow[]> {
  const rows = await callOfficeRpc<DirectoryRow[] | null>("get_office_directory", {
    p_account_id: accountId,
    p_room_id: options.roomId ?? null,
    p_query: options.query ?? "",
    p_present_only: options.presentOnly ?? false,
    p_limit: options.limit,
    p_offset: options.offset,
  });
  return rows ?? [];
}

/** The unarchived tasks with that number in any of the given projects, ordered by project. */
export async function loadTasksByNumber(projectIds: readonly string[], taskNumber: number): Promise<NumberedTask[]> {
  return rowsOrThrow(
    await fetchInChunks(projectIds, (slice) =>
      fetchAllPages<NumberedTask>((from, to) =>
        backendClient
          .from("tasks")
          .select("id, name, project_id, task_number")
          .in("project_id", slice)
          .eq("task_number", taskNumber)
          .is("archived_at", null)
          .order("project_id")
          .order("id")
          .range(from, to),
      ),
    ),
  );
}
