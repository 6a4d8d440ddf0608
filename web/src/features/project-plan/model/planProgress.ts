// The progress of a plan's tasks and phases, read from the board tasks they
// are linked to and those tasks' review, approval and drift records.
import { translate } from "@/platform/i18n/translator";
import { phaseRepairTasks } from "./phaseReport";
import type { PlanDocumentPhase, PlanDocumentTask, PlanPhaseRow, PlanTaskLink } from "./planTypes";

export type PlanProgressKind = "completed" | "active" | "review" | "attention" | "pending";

/** What the pages know of a linked board task beyond its card. */
export interface PlanTaskDetails {
  review_report: unknown;
  review_revision: number | null;
  execution_error: string | null;
  review_status: string | null;
  execution_state: string | null;
  manual_migrations: boolean;
  approval_for_me: boolean;
  plan_drift: boolean;
}

/** A board task as plan progress reads it. */
export interface PlanBoardTask {
  id: string;
  name: string;
  end_date: string | null;
  archived_at?: string | null;
  /** The role of the task's column: "done", "run", "review", "error", or null. */
  columnRole: string | null;
  awaitingApproval: boolean;
  human_review_approved_by?: string | null;
  review_checklist?: ReadonlyArray<{ id?: string; text: string }> | null;
  details?: PlanTaskDetails | null;
}

export interface PlanTaskProgress {
  kind: PlanProgressKind;
  taskId: string | null;
  /** "unavailable", "drift", "approval", "approval_other", "migration", "blocked", or an error text. */
  reason: string;
  retryAssignment: boolean;
}

export interface PhaseTaskRow {
  phase: PlanDocumentPhase;
  task: PlanDocumentTask;
  progress: PlanTaskProgress;
}

/** Assignments the worker may retry on its own before a person must look. */
const ASSIGNMENT_ATTEMPTS_BEFORE_ATTENTION = 3;

function progress(kind: PlanProgressKind, taskId: string | null, reason = "", retryAssignment = false) {
  return { kind, taskId, reason, retryAssignment };
}

/** The progress of one plan task; the first rule that matches decides. */
export function planTaskProgress(
  planTask: PlanDocumentTask,
  links: readonly PlanTaskLink[],
  tasks: ReadonlyMap<string, PlanBoardTask>,
): PlanTaskProgress {
  const link = links.find((candidate) => candidate.task_key === planTask.key);
  const taskId = link?.task_id ?? planTask.existingTaskId;
  if (!taskId) return progress("pending", null);
  const task = tasks.get(taskId);
  if (!task || task.archived_at) return progress("attention", taskId, "unavailable");
  const details = task.details;
  if (details?.plan_drift) return progress("attention", taskId, "drift");
  if (task.columnRole === "done") return progress("completed", taskId);
  if (link?.assignment_error && link.assignment_attempts >= ASSIGNMENT_ATTEMPTS_BEFORE_ATTENTION) {
    return progress("attention", taskId, link.assignment_error, true);
  }
  if (task.columnRole === "run" || details?.execution_state === "running" || details?.review_status === "preparing") {
    return progress("active", taskId);
  }
  if (details?.review_status === "running") return progress("review", taskId);
  if (task.awaitingApproval)
    return progress("attention", taskId, details?.approval_for_me ? "approval" : "approval_other");
  if (details?.manual_migrations) return progress("attention", taskId, "migration");
  if (task.columnRole === "review" && task.human_review_approved_by) return progress("review", taskId);
  if (details?.review_status === "failed" || details?.execution_state === "blocked" || task.columnRole === "error") {
    return progress("attention", taskId, details?.execution_error || "blocked");
  }
  if (details?.review_status === "waiting" && details.execution_error) return progress("pending", taskId);
  return progress(task.columnRole === "review" ? "review" : "pending", taskId);
}

/** The phase's correction tasks (links with repair evidence), by round, then batch. */
export function planRepairRows(
  phase: PlanDocumentPhase,
  links: readonly PlanTaskLink[],
  tasks: ReadonlyMap<string, PlanBoardTask>,
): PhaseTaskRow[] {
  return phaseRepairTasks(phase.key, links).map(({ link }) => {
    const board = link.task_id ? tasks.get(link.task_id) : undefined;
    const task: PlanDocumentTask = {
      key: link.task_key,
      title: board?.name || translate("projectPlan.repairTask"),
      endDate: board?.end_date || phase.endDate,
      existingTaskId: null,
    };
    return { phase, task, progress: planTaskProgress(task, links, tasks) };
  });
}

/** The phase's tasks, then its correction tasks. */
export function phaseTaskRows(
  phase: PlanDocumentPhase,
  links: readonly PlanTaskLink[],
  tasks: ReadonlyMap<string, PlanBoardTask>,
): PhaseTaskRow[] {
  const planned = phase.tasks.map((task) => ({ phase, task, progress: planTaskProgress(task, links, tasks) }));
  return [...planned, ...planRepairRows(phase, links, tasks)];
}

export interface PhaseProgressSummary {
  kind: PlanProgressKind;
  completed: number;
  active: number;
  total: number;
  attention: number;
  openChecks: boolean;
}

/** Where a phase stands, from its state row and its tasks' progress. */
export function phaseProgressSummary(
  phase: PlanDocumentPhase,
  phaseRow: PlanPhaseRow | null | undefined,
  links: readonly PlanTaskLink[],
  tasks: ReadonlyMap<string, PlanBoardTask>,
): PhaseProgressSummary {
  const kinds = phaseTaskRows(phase, links, tasks).map((row) => row.progress.kind);
  const count = (...wanted: PlanProgressKind[]) => kinds.filter((kind) => wanted.includes(kind)).length;
  const status = phaseRow?.status;
  const completed = count("completed");
  const attention = count("attention");
  const allCompleted = kinds.length > 0 && completed === kinds.length;
  let kind: PlanProgressKind = "pending";
  if (status === "blocked" || attention > 0) kind = "attention";
  else if (status === "verified") kind = "completed";
  else if (count("active") > 0) kind = "active";
  else if ((status === "active" && allCompleted) || count("review") > 0) kind = "review";
  else if (status === "active") kind = "active";
  const checks = phaseRow?.report?.checks;
  return {
    kind,
    completed,
    active: count("active", "review"),
    total: kinds.length,
    attention,
    openChecks: Array.isArray(checks) && checks.some((check) => check?.status === "not_tested"),
  };
}
