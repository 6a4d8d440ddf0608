import type { TaskRecord } from "@/features/tasks";

type FamilyTask = Pick<TaskRecord, "id" | "parent_task_id">;

/** Every descendant of a task, parents before children; a cycle ends the walk. */
export function descendantsOf<T extends FamilyTask>(taskId: string, tasks: readonly T[]): T[] {
  const children = new Map<string, T[]>();
  for (const task of tasks) {
    if (!task.parent_task_id) continue;
    children.set(task.parent_task_id, [...(children.get(task.parent_task_id) ?? []), task]);
  }
  const seen = new Set([taskId]);
  const found: T[] = [];
  const queue = [taskId];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()!) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      found.push(child);
      queue.push(child.id);
    }
  }
  return found;
}

/** The task and its descendants. */
export function familyOf<T extends FamilyTask>(task: T, tasks: readonly T[]): T[] {
  return [task, ...descendantsOf(task.id, tasks)];
}

/** Text keys and values of a batch's count: "3 attività e 2 sub-attività". */
export function batchCountLabel(
  t: (key: string, params?: Record<string, unknown>) => string,
  tasks: number,
  subtasks: number,
): string {
  const taskLabel = tasks === 1 ? t("kanban.oneTask") : t("kanban.manyTasks", { count: tasks });
  if (subtasks === 0) return taskLabel;
  return subtasks === 1
    ? t("kanban.oneSubtask", { tasks: taskLabel })
    : t("kanban.manySubtasks", { tasks: taskLabel, count: subtasks });
}

/** The number of descendants over the selected tasks. */
export function subtaskCount<T extends FamilyTask>(selectedIds: readonly string[], tasks: readonly T[]): number {
  return selectedIds.reduce((sum, id) => sum + descendantsOf(id, tasks).length, 0);
}
