import { isValidColumnKey, localDay } from "@/features/tasks";

/** One task of list_my_assigned_tasks, checked field by field. */
export interface AssignedTask {
  id: string;
  project_id: string;
  user_id: string;
  name: string;
  start_date: string;
  end_date: string;
  color: string;
  created_at: string;
  updated_at: string;
  project_name: string;
  task_number: number;
  parent_task_id: string | null;
  description: string | null;
  status: string;
  progress: number;
  sort_order: number;
  code?: boolean;
  create_git_branch?: boolean;
  hierarchy: string[];
  board_column: string | null;
  depth: number;
  boardColumn: string | null;
  agent_ids: string[];
  tag_ids: string[];
}

export const ASSIGNED_PAGE_SIZE = 100;
export const INVALID_ANSWER_TEXT = "Risposta attività assegnate non valida";

const TEXT_FIELDS = [
  "id",
  "project_id",
  "user_id",
  "name",
  "start_date",
  "end_date",
  "color",
  "created_at",
  "updated_at",
  "project_name",
] as const;

const isText = (value: unknown): value is string => typeof value === "string";
const isTextOrNull = (value: unknown) => value === null || isText(value);
const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isOptionalBoolean = (value: unknown) => value === undefined || typeof value === "boolean";

/** The row as an assigned task, or null when any field breaks its rule. */
export function assignedTaskOf(row: unknown): AssignedTask | null {
  if (typeof row !== "object" || row === null) return null;
  const r = row as Record<string, unknown>;
  if (!TEXT_FIELDS.every((field) => isText(r[field]))) return null;
  if (!Number.isSafeInteger(r.task_number) || (r.task_number as number) < 1) return null;
  if (!isTextOrNull(r.parent_task_id) || !isTextOrNull(r.description)) return null;
  if (!isText(r.status) || !isValidColumnKey(r.status)) return null;
  if (!isFiniteNumber(r.progress) || !isFiniteNumber(r.sort_order)) return null;
  if (!isOptionalBoolean(r.code) || !isOptionalBoolean(r.create_git_branch)) return null;
  const hierarchy = r.hierarchy ?? null;
  if (hierarchy !== null && !(Array.isArray(hierarchy) && hierarchy.every(isText))) return null;
  const boardColumn = r.board_column ?? null;
  if (boardColumn !== null && !isText(boardColumn)) return null;
  const ancestors = (hierarchy as string[] | null) ?? [];
  return {
    ...(r as unknown as AssignedTask),
    hierarchy: ancestors,
    board_column: boardColumn,
    boardColumn,
    depth: ancestors.length,
    agent_ids: [],
    tag_ids: [],
  };
}

/** Every row checked; one that fails makes the whole answer invalid. */
export function parseAssignedPage(rows: unknown): AssignedTask[] {
  if (!Array.isArray(rows)) throw new Error(INVALID_ANSWER_TEXT);
  return rows.map((row) => {
    const task = assignedTaskOf(row);
    if (!task) throw new Error(INVALID_ANSWER_TEXT);
    return task;
  });
}

/** Where the next page starts: the end date and id of the last row received. */
export function nextCursor(page: readonly AssignedTask[]): { p_cursor_end_date: string; p_cursor_id: string } | null {
  if (page.length < ASSIGNED_PAGE_SIZE) return null;
  const last = page[page.length - 1];
  return { p_cursor_end_date: last.end_date, p_cursor_id: last.id };
}

export type DueState = "overdue" | "today" | "upcoming";
export type DueFilter = "all" | DueState;

/** Tasks in the done column have no due state. */
export function dueStateOf(task: Pick<AssignedTask, "end_date">, done: boolean, today = localDay()): DueState | null {
  if (done) return null;
  const end = task.end_date.slice(0, 10);
  if (end < today) return "overdue";
  if (end === today) return "today";
  return "upcoming";
}

/** Open tasks before done ones; then end date; then name. */
export function sortMyTasks<T extends Pick<AssignedTask, "end_date" | "name">>(
  tasks: readonly T[],
  isDone: (task: T) => boolean,
): T[] {
  return [...tasks].sort(
    (a, b) =>
      Number(isDone(a)) - Number(isDone(b)) ||
      a.end_date.localeCompare(b.end_date) ||
      a.name.localeCompare(b.name, "it"),
  );
}

export interface DueCounts {
  all: number;
  overdue: number;
  today: number;
  upcoming: number;
}

export function dueCounts(states: readonly (DueState | null)[]): DueCounts {
  const counts: DueCounts = { all: states.length, overdue: 0, today: 0, upcoming: 0 };
  for (const state of states) if (state) counts[state] += 1;
  return counts;
}

/** The desktop list: assigned tasks with agents, merged by id with the account's running agent tasks. */
export function mergeAgentWork(assigned: readonly AssignedTask[], agentTasks: readonly AssignedTask[]): AssignedTask[] {
  const byId = new Map<string, AssignedTask>();
  for (const task of assigned) if (task.agent_ids.length > 0) byId.set(task.id, task);
  for (const task of agentTasks) {
    const known = byId.get(task.id);
    byId.set(task.id, known ? { ...task, hierarchy: known.hierarchy, depth: known.depth } : task);
  }
  return [...byId.values()];
}
