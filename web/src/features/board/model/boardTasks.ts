import {
  getTaskBoardPosition,
  groupTasksByColumn,
  mergeTaskRecord,
  normalizeColumnKey,
  TASK_COLORS,
  tasksStartedBy,
  type BoardStates,
  type SavedTask,
  type TaskRecord,
} from "@/features/tasks";
import type { BoardProject, BoardTask } from "../api";
import { projectColorIndex } from "./cardFacts";
import type { FilterableTask } from "./filters";

/** A card: the task with its place on the board and its project's look. */
export interface KanbanTask extends BoardTask {
  boardColumn: string;
  boardSortOrder: number;
  projectName: string;
  projectColor: string;
  projectAppearance: { icon: string; logo_path: string | null };
}

/** The cards of the day: tasks started by today, placed by their status and ordered by their board state. */
export function kanbanTasksOf(
  tasks: readonly BoardTask[],
  states: BoardStates,
  projects: ReadonlyMap<string, BoardProject>,
  today: string,
  reuse: KanbanReuse = new WeakMap(),
): KanbanTask[] {
  return tasksStartedBy(tasks, today).map((task) => {
    const state = states[task.id];
    const project = projects.get(task.project_id);
    const known = reuse.get(task);
    // An unchanged card keeps its object, so the board redraws only the cards that changed.
    if (known && known.state === state && known.project === project) return known.card;
    const position = getTaskBoardPosition(task, state);
    const card: KanbanTask = {
      ...task,
      boardColumn: position.column,
      boardSortOrder: position.sortOrder,
      projectName: project?.name ?? "",
      projectColor: TASK_COLORS[projectColorIndex(task.project_id)],
      projectAppearance: { icon: project?.icon ?? "folder", logo_path: project?.logo_path ?? null },
    };
    reuse.set(task, { state, project, card });
    return card;
  });
}

/** The cards made before, by the task they were made of, with the position and project they were made with. */
export type KanbanReuse = WeakMap<
  BoardTask,
  { state: BoardStates[string] | undefined; project: BoardProject | undefined; card: KanbanTask }
>;

export function groupKanban(tasks: readonly KanbanTask[], columnIds: readonly string[]) {
  return groupTasksByColumn(tasks, columnIds);
}

/** A task the new-task dialog just saved, with the lists a board's task carries (a new task has no tags or dependencies). */
export function boardTaskOfSaved(saved: SavedTask): BoardTask {
  return {
    ...saved,
    assignee_ids: (saved.assignee_ids as string[] | undefined) ?? [],
    agent_ids: saved.agent_ids ?? [],
    dependencies: [],
    tags: [],
  };
}

/** What the filter reads of a task shown under `projectName`; ancestors' names let a search find their subtasks. */
export function filterableOf<T extends BoardTask>(
  task: T,
  byId: ReadonlyMap<string, BoardTask>,
  projectName: string,
): FilterableTask & { task: T } {
  const searchPath: string[] = [];
  const seen = new Set([task.id]);
  let parent = task.parent_task_id ? byId.get(task.parent_task_id) : undefined;
  while (parent && !seen.has(parent.id)) {
    seen.add(parent.id);
    searchPath.push(parent.name);
    parent = parent.parent_task_id ? byId.get(parent.parent_task_id) : undefined;
  }
  return {
    task,
    id: task.id,
    name: task.name,
    taskNumber: typeof task.task_number === "number" ? task.task_number : null,
    description: task.description,
    projectId: task.project_id,
    projectName,
    status: task.status,
    updatedAt: task.updated_at ?? null,
    startDate: task.start_date,
    endDate: task.end_date,
    assigneeIds: task.assignee_ids,
    tagIds: task.tags.map((tag) => tag.id),
    searchPath,
  };
}

/** A changed row from realtime over the task the board holds, keeping its joined lists. */
export function applyTaskRow(tasks: readonly BoardTask[], row: TaskRecord): BoardTask[] {
  const index = tasks.findIndex((task) => task.id === row.id);
  if (row.archived_at) return index < 0 ? [...tasks] : tasks.filter((task) => task.id !== row.id);
  if (index < 0)
    return [...tasks, { assignee_ids: [], agent_ids: [], dependencies: [], tags: [], ...row } as BoardTask];
  const next = [...tasks];
  next[index] = mergeTaskRecord(tasks[index], row as Partial<BoardTask>);
  return next;
}

/** The board positions of a column's cards, numbered 0, 1, 2 ... in the given order. */
export function renumbered(ids: readonly string[], column: string): BoardStates {
  const key = normalizeColumnKey(column);
  return Object.fromEntries(ids.map((id, index) => [id, { column_id: key, sort_order: index }]));
}
