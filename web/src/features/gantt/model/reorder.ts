// A row dragged onto another row: it becomes the target's sibling, placed
// after it when moving down and before it when moving up.
import type { TaskOrderUpdate } from "@/features/tasks";
import { effectiveParents, type GanttSourceTask } from "./chartTasks";

export interface RowReorder {
  before: TaskOrderUpdate[];
  after: TaskOrderUpdate[];
}

function descendantIds(id: string, parents: ReadonlyMap<string, string | null>): Set<string> {
  const found = new Set<string>();
  let grew = true;
  while (grew) {
    grew = false;
    for (const [child, parent] of parents) {
      if (parent && (parent === id || found.has(parent)) && !found.has(child) && child !== id) {
        found.add(child);
        grew = true;
      }
    }
  }
  return found;
}

/** The new orders of the target's siblings, or null when the drop is refused or changes nothing. */
export function planRowReorder(
  tasks: readonly GanttSourceTask[],
  draggedId: string,
  targetId: string,
  movingDown: boolean,
): RowReorder | null {
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const dragged = byId.get(draggedId);
  const target = byId.get(targetId);
  if (!dragged || !target || draggedId === targetId) return null;
  const parents = effectiveParents(tasks);
  const descendants = descendantIds(draggedId, parents);
  const parent = parents.get(targetId) ?? null;
  if (descendants.has(targetId) || parent === draggedId || (parent !== null && descendants.has(parent))) return null;

  const siblings = tasks
    .filter((task) => task.id !== draggedId && (parents.get(task.id) ?? null) === parent)
    .sort((a, b) => a.sort_order - b.sort_order || a.id.localeCompare(b.id))
    .map((task) => task.id);
  const at = siblings.indexOf(targetId) + (movingDown ? 1 : 0);
  const ordered = [...siblings.slice(0, at), draggedId, ...siblings.slice(at)];
  const after = ordered.map((id, index) => ({ id, sort_order: index, parent_task_id: parent }));
  const before = ordered.map((id) => ({
    id,
    sort_order: byId.get(id)!.sort_order,
    parent_task_id: byId.get(id)!.parent_task_id,
  }));
  const unchanged = after.every(
    (row, index) => row.sort_order === before[index].sort_order && row.parent_task_id === before[index].parent_task_id,
  );
  return unchanged ? null : { before, after };
}
