// What the plan page says of a plan task beside its details: the checklist a
// person approved by hand with the tester's results that did not pass, a task
// already started (it no longer changes with a new version), requirements or
// prerequisites changed under a started task, and a board task that is gone.
import type { PlanBoardTask, PlanDocumentTask, PlanTaskLink } from "@/features/project-plan";

/** A tester's result that did not pass, with the checklist criterion it is about. */
export interface UnpassedCheck {
  criterion: string;
  status: string;
}

export interface PlanTaskNotes {
  /** The results that did not pass when a person approved the checklist by hand; null when nobody did. */
  manualChecklist: UnpassedCheck[] | null;
  locked: boolean;
  requirementsDrift: boolean;
  /** The board task the plan names is no longer on the board (removed or archived). */
  missing: boolean;
}

interface ReportCheck {
  id?: unknown;
  status?: unknown;
}

function unpassedChecks(task: PlanBoardTask | undefined): UnpassedCheck[] {
  const report = task?.details?.review_report as { checks?: unknown } | null | undefined;
  const checks: ReportCheck[] = Array.isArray(report?.checks) ? report.checks : [];
  const criteria = new Map((task?.review_checklist ?? []).map((item) => [item.id, item.text]));
  return checks
    .filter((check) => typeof check.status === "string" && check.status !== "passed")
    .map((check) => ({
      criterion: criteria.get(typeof check.id === "string" ? check.id : undefined) ?? String(check.id ?? ""),
      status: String(check.status),
    }));
}

/** `boardLoaded`: the board's tasks are read, so a task absent from them is really gone. */
export function planTaskNotes(
  task: PlanDocumentTask,
  link: PlanTaskLink | undefined,
  boardTasks: ReadonlyMap<string, PlanBoardTask>,
  boardLoaded: boolean,
  lockedKeys: ReadonlySet<string>,
): PlanTaskNotes {
  const taskId = link?.task_id ?? task.existingTaskId;
  const board = taskId ? boardTasks.get(taskId) : undefined;
  return {
    manualChecklist: link?.human_override ? unpassedChecks(board) : null,
    locked: lockedKeys.has(task.key),
    requirementsDrift: board?.details?.plan_drift ?? false,
    missing: Boolean(taskId) && boardLoaded && (!board || Boolean(board.archived_at)),
  };
}
