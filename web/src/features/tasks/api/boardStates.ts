import { backendClient, fetchAllPages, dataOrThrow } from "@/platform/backend";
import { emitBoardState } from "../events";
import type { BoardPosition, BoardStates } from "../model/types";

/** A row of `task_board_states`. */
export interface TaskBoardStateRow extends BoardPosition {
  task_id: string;
  account_id: string;
  project_id: string;
}

// The last known card order of every project opened in this page, so a
// board opened again shows it at once while it reloads.
const cachedStates = new Map<string, BoardStates>();

export function cachedBoardStates(projectId: string): BoardStates {
  return { ...(cachedStates.get(projectId) ?? {}) };
}

/** Merges positions into the project's cache and tells the open boards. */
export function setLocalBoardStates(projectId: string, states: BoardStates): void {
  cachedStates.set(projectId, { ...(cachedStates.get(projectId) ?? {}), ...states });
  emitBoardState(projectId, states);
}

function positionsOf(rows: readonly TaskBoardStateRow[]): BoardStates {
  return Object.fromEntries(rows.map((row) => [row.task_id, { column_id: row.column_id, sort_order: row.sort_order }]));
}

/** Every board state of a project; the server's rows win over the cached ones. */
export async function loadTaskBoardStates(projectId: string): Promise<BoardStates> {
  const rows = dataOrThrow(
    await fetchAllPages<TaskBoardStateRow>((from, to) =>
      backendClient.from("task_board_states").select("*").eq("project_id", projectId).order("task_id").range(from, to),
    ),
  );
  setLocalBoardStates(projectId, positionsOf(rows));
  return cachedBoardStates(projectId);
}

export async function loadTaskBoardState(taskId: string): Promise<TaskBoardStateRow | null> {
  return dataOrThrow(
    await backendClient.from("task_board_states").select("*").eq("task_id", taskId).maybeSingle<TaskBoardStateRow>(),
  );
}

/** Writes one card's position back (undo and redo of a board move). */
export async function saveTaskBoardState(row: TaskBoardStateRow): Promise<TaskBoardStateRow> {
  const saved = dataOrThrow(
    await backendClient
      .from("task_board_states")
      .upsert(
        {
          task_id: row.task_id,
          account_id: row.account_id,
          project_id: row.project_id,
          column_id: row.column_id,
          sort_order: row.sort_order,
        },
        { onConflict: "task_id" },
      )
      .select("*")
      .single<TaskBoardStateRow>(),
  );
  setLocalBoardStates(saved.project_id, positionsOf([saved]));
  return saved;
}
