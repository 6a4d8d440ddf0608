type TreeTask = { id: string; name: string; task_number?: number | null; parent_task_id: string | null };

export interface TreeOption {
  value: string;
  label: string;
  depth: number;
}

function numbered(task: TreeTask): string {
  return task.task_number ? `#${task.task_number} ${task.name}` : task.name;
}

/**
 * The tasks as an indented tree in their given order: two spaces per level
 * and "↳ " below the top. A task whose parent is not listed starts a branch
 * of its own; `excluded` (the task being edited) is left out with everything
 * under it, so a task can never become its own ancestor.
 */
export function taskTreeOptions(tasks: readonly TreeTask[], excluded: string | null = null): TreeOption[] {
  const listed = new Set(tasks.map((task) => task.id));
  const children = new Map<string | null, TreeTask[]>();
  for (const task of tasks) {
    const parent = task.parent_task_id && listed.has(task.parent_task_id) ? task.parent_task_id : null;
    children.set(parent, [...(children.get(parent) ?? []), task]);
  }
  const options: TreeOption[] = [];
  const seen = new Set<string>();
  const visit = (task: TreeTask, depth: number) => {
    if (task.id === excluded || seen.has(task.id)) return;
    seen.add(task.id);
    const prefix = depth === 0 ? "" : "  ".repeat(depth) + "↳ ";
    options.push({ value: task.id, label: prefix + numbered(task), depth });
    for (const child of children.get(task.id) ?? []) visit(child, depth + 1);
  };
  for (const root of children.get(null) ?? []) visit(root, 0);
  return options;
}

/** The tasks a dependency may point at: every other task, found by number or name. */
export function dependencyOptions(tasks: readonly TreeTask[], excluded: string | null, query: string) {
  const wanted = query.trim().toLowerCase().replace(/^#/, "");
  return tasks
    .filter((task) => task.id !== excluded)
    .filter(
      (task) =>
        !wanted || task.name.toLowerCase().includes(wanted) || String(task.task_number ?? "").startsWith(wanted),
    )
    .map((task) => ({ value: task.id, label: numbered(task) }));
}
