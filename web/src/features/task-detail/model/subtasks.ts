/** How many tasks hang below the task, at any depth: they move with it. */
export function descendantCount(
  tasks: ReadonlyArray<{ id: string; parent_task_id: string | null }>,
  taskId: string,
): number {
  const below = new Set<string>();
  let frontier = [taskId];
  while (frontier.length > 0) {
    const parents = new Set(frontier);
    frontier = tasks
      .filter((task) => task.parent_task_id !== null && parents.has(task.parent_task_id) && !below.has(task.id))
      .map((task) => task.id);
    frontier.forEach((id) => below.add(id));
  }
  below.delete(taskId);
  return below.size;
}
