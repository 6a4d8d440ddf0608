// The figures of a project's overview, computed from its board.
import { AWAITING_APPROVAL_COLUMN as APPROVAL_COLUMN } from "@/features/tasks";

/** A task or plan item as the overview lists it. */
export interface OverviewRow {
  id: string;
  name: string;
  /** A local date in year-month-day form, or empty. */
  end_date: string;
  /** A column key, or a progress kind. */
  boardColumn: string;
  task_number?: number | null;
  planPhaseKey?: string;
  detail: string;
  milestone: boolean;
  approval: boolean;
}

export interface DistributionEntry {
  id: string;
  title: string;
  color: string;
  count: number;
}

export interface ProjectOverview {
  plan: { version: number; status: string } | null;
  total: number;
  completed: number;
  progress: number;
  inProgress: number;
  blocked: number;
  awaitingApproval: number;
  overdue: number;
  attention: OverviewRow[];
  upcoming: OverviewRow[];
  distribution: DistributionEntry[];
  agents: string[];
  userWorkload: Record<string, number>;
  agentWorkload: Record<string, number>;
}

/** The board task fields the overview reads. */
export interface OverviewTask {
  id: string;
  name: string;
  end_date: string | null;
  boardColumn: string;
  task_number?: number | null;
  archived_at?: string | null;
  assignee_ids: readonly string[];
  agent_ids: readonly string[];
}

export interface OverviewColumn {
  id: string;
  title: string;
  color: string;
}

/** The keys of the columns carrying the done, run and error roles. */
export interface OverviewRoles {
  done: string | null;
  run: string | null;
  error: string | null;
}

export type OverviewStatus = "monitor" | "onTrack" | "notStarted" | "completedProject";

function rowOf(task: OverviewTask): OverviewRow {
  return {
    id: task.id,
    name: task.name,
    end_date: task.end_date ?? "",
    boardColumn: task.boardColumn,
    task_number: task.task_number ?? null,
    detail: "",
    milestone: false,
    approval: task.boardColumn === APPROVAL_COLUMN,
  };
}

function byEndDateThenName(a: OverviewRow, b: OverviewRow): number {
  return a.end_date.localeCompare(b.end_date) || a.name.localeCompare(b.name);
}

/** Open assigned tasks per person and per agent, and every agent of the tasks once. */
function workloadOf(tasks: readonly OverviewTask[], done: string | null) {
  const agents: string[] = [];
  const userWorkload: Record<string, number> = {};
  const agentWorkload: Record<string, number> = {};
  for (const task of tasks) {
    for (const agent of task.agent_ids) if (!agents.includes(agent)) agents.push(agent);
    if (task.boardColumn === done) continue;
    for (const user of task.assignee_ids) userWorkload[user] = (userWorkload[user] ?? 0) + 1;
    for (const agent of task.agent_ids) agentWorkload[agent] = (agentWorkload[agent] ?? 0) + 1;
  }
  return { agents, userWorkload, agentWorkload };
}

/**
 * The tasks as the overview places them: one whose approval is pending
 * stands in the approval column, whatever column it was asked from.
 */
export function placeAwaitingApproval<T extends OverviewTask>(
  tasks: readonly T[],
  awaiting: (taskId: string) => boolean,
): T[] {
  return tasks.map((task) =>
    task.boardColumn !== APPROVAL_COLUMN && awaiting(task.id) ? { ...task, boardColumn: APPROVAL_COLUMN } : task,
  );
}

/** The overview of a project without a plan: its non-archived board tasks against today's local date. */
export function boardOverview(
  tasks: readonly OverviewTask[],
  columns: readonly OverviewColumn[],
  roles: OverviewRoles,
  today: string,
): ProjectOverview {
  const live = tasks.filter((task) => !task.archived_at);
  const open = live.filter((task) => task.boardColumn !== roles.done);
  const blockedTasks = open.filter((task) => roles.error !== null && task.boardColumn === roles.error);
  const overdueTasks = open.filter((task) => task.end_date && task.end_date < today);
  const isError = (row: OverviewRow) => (roles.error !== null && row.boardColumn === roles.error ? 0 : 1);
  const attention = open
    .filter((task) => blockedTasks.includes(task) || overdueTasks.includes(task))
    .map(rowOf)
    .sort((a, b) => isError(a) - isError(b) || a.end_date.localeCompare(b.end_date));
  const upcoming = open
    .filter((task) => task.end_date && task.end_date >= today)
    .map(rowOf)
    .sort(byEndDateThenName);
  const completed = live.length - open.length;
  return {
    plan: null,
    total: live.length,
    completed,
    progress: live.length ? Math.round((completed / live.length) * 100) : 0,
    inProgress: open.filter((task) => roles.run !== null && task.boardColumn === roles.run).length,
    blocked: blockedTasks.length,
    awaitingApproval: live.filter((task) => task.boardColumn === APPROVAL_COLUMN).length,
    overdue: overdueTasks.length,
    attention,
    upcoming,
    distribution: columns.map((column) => ({
      ...column,
      count: live.filter((task) => task.boardColumn === column.id).length,
    })),
    ...workloadOf(live, roles.done),
  };
}

/** The status pill of a board-only overview. */
export function boardOverviewStatus(overview: ProjectOverview): OverviewStatus {
  if (overview.attention.length > 0) return "monitor";
  if (overview.total === 0) return "notStarted";
  return overview.completed === overview.total ? "completedProject" : "onTrack";
}
