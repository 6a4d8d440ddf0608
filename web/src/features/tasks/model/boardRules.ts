import { AWAITING_APPROVAL_COLUMN, normalizeColumnKey, type BoardColumnConfig } from "./columnConfig";
import type { BoardPosition, TaskRecord } from "./types";

/** The progress a task shows once it enters a column. */
export function progressForColumn(config: BoardColumnConfig, column: string, current: number): number {
  const key = normalizeColumnKey(column);
  if (key !== "" && key === config.done) return 100;
  if (key !== "" && key === config.review) return 80;
  if (key !== "" && key === config.run) return 10;
  if (key !== "" && key === config.error) return Math.max(current, 10);
  return current === 100 ? 0 : current;
}

/** A card sits in its status column; the board state only orders it. */
export function getTaskBoardPosition(
  task: Pick<TaskRecord, "status" | "sort_order">,
  state: BoardPosition | null | undefined,
): { column: string; sortOrder: number } {
  return { column: normalizeColumnKey(task.status), sortOrder: state ? state.sort_order : task.sort_order };
}

type GroupedTask = Pick<TaskRecord, "id" | "status" | "sort_order"> &
  Partial<Pick<TaskRecord, "boardColumn" | "boardSortOrder" | "created_at">>;

function boardColumnOf(task: GroupedTask): string {
  return normalizeColumnKey(task.boardColumn ?? task.status);
}

function compareOnBoard(a: GroupedTask, b: GroupedTask): number {
  const byBoard = (a.boardSortOrder ?? a.sort_order) - (b.boardSortOrder ?? b.sort_order);
  if (byBoard !== 0) return byBoard;
  if (a.sort_order !== b.sort_order) return a.sort_order - b.sort_order;
  const created = (a.created_at ?? "").localeCompare(b.created_at ?? "");
  if (created !== 0) return created;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/**
 * The cards of each column in board order. The approval column appears only
 * while a task waits in it; tasks of a column the list does not hold are
 * not shown.
 */
export function groupTasksByColumn<T extends GroupedTask>(
  tasks: readonly T[],
  columnKeys: readonly string[],
): { columns: string[]; byColumn: Record<string, T[]> } {
  const columns = columnKeys.map(normalizeColumnKey);
  if (
    !columns.includes(AWAITING_APPROVAL_COLUMN) &&
    tasks.some((task) => boardColumnOf(task) === AWAITING_APPROVAL_COLUMN)
  ) {
    columns.push(AWAITING_APPROVAL_COLUMN);
  }
  const byColumn: Record<string, T[]> = Object.fromEntries(columns.map((key) => [key, [] as T[]]));
  for (const task of tasks) byColumn[boardColumnOf(task)]?.push(task);
  for (const key of columns) byColumn[key].sort(compareOnBoard);
  return { columns, byColumn };
}

export interface DropPlace {
  fromColumn: string;
  toColumn: string;
  fromIndex: number;
  toIndex: number;
  /** Cards in the target column, the dragged one included when it stays in its column. */
  toCount: number;
  droppedOnCard: boolean;
}

/** The index a dragged card takes in its target column. */
export function boardDropIndex(place: DropPlace): number {
  const sameColumn = normalizeColumnKey(place.fromColumn) === normalizeColumnKey(place.toColumn);
  let target = place.droppedOnCard ? place.toIndex : place.toCount;
  if (sameColumn && target > place.fromIndex) target -= 1;
  const highest = sameColumn ? place.toCount - 1 : place.toCount;
  return Math.min(Math.max(target, 0), Math.max(highest, 0));
}

export function nextSortOrder(orders: readonly number[]): number {
  return orders.length === 0 ? 0 : Math.max(...orders) + 1;
}

/** Ids of the top-level tasks above unarchived subtasks; a cycle or a missing parent ends the climb. */
export function parentTaskIds(
  tasks: readonly Pick<TaskRecord, "id" | "parent_task_id" | "archived_at">[],
): Set<string> {
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const roots = new Set<string>();
  for (const task of tasks) {
    if (task.archived_at || !task.parent_task_id) continue;
    const seen = new Set<string>([task.id]);
    let current = byId.get(task.parent_task_id);
    let top: string | null = null;
    while (current && !seen.has(current.id)) {
      seen.add(current.id);
      top = current.id;
      current = current.parent_task_id ? byId.get(current.parent_task_id) : undefined;
    }
    if (top) roots.add(top);
  }
  return roots;
}

export function withoutArchived<T extends Pick<TaskRecord, "archived_at">>(tasks: readonly T[]): T[] {
  return tasks.filter((task) => !task.archived_at);
}

/** The local calendar day as YYYY-MM-DD. */
export function localDay(date = new Date()): string {
  const month = String(date.getMonth() + 1).padStart(2, "0");
  const day = String(date.getDate()).padStart(2, "0");
  return `${date.getFullYear()}-${month}-${day}`;
}

/** The UTC calendar day as YYYY-MM-DD. */
export function utcDay(date = new Date()): string {
  return date.toISOString().slice(0, 10);
}

/** Unarchived tasks that have started by the day (YYYY-MM-DD). */
export function tasksStartedBy<T extends Pick<TaskRecord, "archived_at" | "start_date">>(
  tasks: readonly T[],
  day: string = localDay(),
): T[] {
  return withoutArchived(tasks).filter((task) => task.start_date <= day);
}

const KEPT_ON_MERGE = ["boardColumn", "boardSortOrder", "project_name", "project_color"] as const;

/** A fresh task record over the old one, keeping what the board and the lists put on it. */
export function mergeTaskRecord<T extends TaskRecord>(old: T, fresh: Partial<T>): T {
  const merged = { ...old, ...fresh };
  for (const field of KEPT_ON_MERGE) {
    if (old[field] !== undefined) (merged as Record<string, unknown>)[field] = old[field];
  }
  return merged;
}

const AWAITING_STATUSES = new Set(["draft", "pending", "changes_requested", "prereview_running", "prereview_failed"]);

export function isAwaitingApproval(state: { awaiting_approval?: boolean | null; status?: string | null }): boolean {
  if (typeof state.awaiting_approval === "boolean") return state.awaiting_approval;
  return AWAITING_STATUSES.has(state.status ?? "");
}
