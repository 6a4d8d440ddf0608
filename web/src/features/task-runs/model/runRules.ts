import { normalizeColumnKey, type BoardColumnConfig } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";

/** A task as the run and queue rules read it. */
export type RuleTask = {
  id: string;
  name: string;
  status: string;
  start_date?: string | null;
  sort_order?: number | null;
  boardColumn?: string;
  boardSortOrder?: number;
  classification?: unknown;
  assignee_ids?: readonly string[] | null;
  agent_ids?: readonly string[] | null;
  agents?: readonly { id: string }[] | null;
};

export type RunColumns = Pick<BoardColumnConfig, "queue" | "run" | "review" | "done" | "error">;

export function columnOf(task: RuleTask): string {
  return normalizeColumnKey(task.boardColumn ?? task.status);
}

export function hasAssignedAgents(task: RuleTask): boolean {
  return (task.agent_ids?.length ?? 0) > 0 || (task.agents?.length ?? 0) > 0;
}

/** The task's people include the user or, having no people, it has agents. */
export function isAssignedForQueue(task: RuleTask, userId: string | null): boolean {
  const people = task.assignee_ids ?? [];
  if (people.length > 0) return userId !== null && people.includes(userId);
  return hasAssignedAgents(task);
}

/** Local date as year-month-day. */
export function todayText(now = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

function startsLater(task: RuleTask, today: string): boolean {
  const start = (task.start_date ?? "").slice(0, 10);
  return start !== "" && start > today;
}

/** Why the agent may not run the task now, or null when it may. */
export function taskRunBlockReason(task: RuleTask, today: string, config: RunColumns): string | null {
  if (!hasAssignedAgents(task)) return translate("queue.assignAgent");
  const column = columnOf(task);
  if (column === config.review) return translate("queue.humanReview");
  if (column === config.error) return translate("queue.blockedError");
  if (column === config.done) return translate("queue.alreadyDone");
  if (column === config.run) return null;
  if (column !== config.queue) return translate("queue.moveToTodo");
  if (startsLater(task, today)) return translate("queue.runsFromDate", { date: (task.start_date ?? "").slice(0, 10) });
  return null;
}

export function isAgentRunnable(task: RuleTask, today: string, config: RunColumns): boolean {
  if (!hasAssignedAgents(task)) return false;
  const column = columnOf(task);
  return column === config.run || (column === config.queue && !startsLater(task, today));
}

export function isEnteringRunColumn(from: string | null, to: string, config: Pick<RunColumns, "run">): boolean {
  const run = config.run;
  return run !== null && normalizeColumnKey(to) === run && normalizeColumnKey(from) !== run;
}

export function isLeavingRunColumn(from: string | null, to: string, config: Pick<RunColumns, "run">): boolean {
  const run = config.run;
  return run !== null && normalizeColumnKey(from) === run && normalizeColumnKey(to) !== run;
}

/** The queue's tasks for a user, due today or earlier, by date, board order and name. */
export function queueableAgentTasks<T extends RuleTask>(
  tasks: readonly T[],
  userId: string | null,
  today: string,
  config: RunColumns,
): T[] {
  return tasks
    .filter(
      (task) =>
        task.classification !== "temporary" &&
        hasAssignedAgents(task) &&
        config.queue !== null &&
        columnOf(task) === config.queue &&
        !startsLater(task, today) &&
        isAssignedForQueue(task, userId),
    )
    .sort(
      (a, b) =>
        (a.start_date ?? "").localeCompare(b.start_date ?? "") ||
        (a.boardSortOrder ?? a.sort_order ?? 0) - (b.boardSortOrder ?? b.sort_order ?? 0) ||
        a.name.localeCompare(b.name, "it"),
    );
}

export function hasOwnTaskInRunColumn(tasks: readonly RuleTask[], userId: string | null, config: RunColumns): boolean {
  if (!userId || config.run === null) return false;
  return tasks.some(
    (task) => hasAssignedAgents(task) && columnOf(task) === config.run && isAssignedForQueue(task, userId),
  );
}

export function isOthersQueuedTask(task: RuleTask, userId: string | null, config: RunColumns): boolean {
  if (!userId) return false;
  return columnOf(task) === config.queue && !isAssignedForQueue(task, userId);
}

/** The text for a teammate's agent task dragged into the run column, or null. */
export function unassignedMoveBackMessage(
  task: RuleTask,
  toColumn: string,
  userId: string | null,
  config: RunColumns,
): string | null {
  if (!hasAssignedAgents(task) || !isEnteringRunColumn(columnOf(task), toColumn, config)) return null;
  return isAssignedForQueue(task, userId) ? null : translate("queue.unassignedMovedBack");
}

export type QueueAction = { kind: "stop" } | { kind: "wait-idle" } | { kind: "run"; taskId: string };

export function nextQueueAction(state: {
  aborted: boolean;
  pending: readonly { id: string }[];
  runningTaskIds: readonly string[];
}): QueueAction {
  if (state.aborted || state.pending.length === 0) return { kind: "stop" };
  if (state.runningTaskIds.length > 0) return { kind: "wait-idle" };
  const next = state.pending.find((task) => !state.runningTaskIds.includes(task.id));
  return next ? { kind: "run", taskId: next.id } : { kind: "wait-idle" };
}
