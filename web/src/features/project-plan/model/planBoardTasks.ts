// Board tasks as a plan's progress reads them: the role of the column each
// stands in, whether it waits for an approval, who approved its review by
// hand, and what the plan's task details say of it.
import type { BoardColumnConfig } from "@/features/tasks";
import type { PlanBoardTask, PlanTaskDetails } from "./planProgress";

const COLUMN_ROLES = ["done", "run", "review", "error"] as const;

export function columnRoleOf(column: string, config: BoardColumnConfig): string | null {
  return COLUMN_ROLES.find((role) => config[role] === column) ?? null;
}

/** A board task with its column and its stored fields, as the board gives it. */
export interface BoardTaskOnColumn {
  id: string;
  name: string;
  end_date: string | null;
  archived_at?: string | null;
  boardColumn: string;
  human_review_approved_by?: unknown;
}

export function planBoardTasksOf<T extends BoardTaskOnColumn>(
  tasks: readonly T[],
  roles: BoardColumnConfig,
  awaiting: (taskId: string) => boolean,
  details: ReadonlyMap<string, PlanTaskDetails>,
): Array<T & PlanBoardTask> {
  return tasks.map((task) => ({
    ...task,
    columnRole: columnRoleOf(task.boardColumn, roles),
    awaitingApproval: awaiting(task.id),
    human_review_approved_by: typeof task.human_review_approved_by === "string" ? task.human_review_approved_by : null,
    details: details.get(task.id) ?? null,
  }));
}
