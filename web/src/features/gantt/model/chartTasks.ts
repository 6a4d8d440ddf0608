// The rows of the project chart: the task tree in depth-first order, each
// parent spanning its children.
import { dayNumber } from "./days";

/** The task fields the chart reads. */
export interface GanttSourceTask {
  id: string;
  task_number?: number | null;
  name: string;
  color: string;
  status: string;
  start_date: string;
  end_date: string;
  progress: number;
  sort_order: number;
  parent_task_id: string | null;
  create_git_branch?: boolean;
  dependencies?: readonly string[];
  agent_run_ms?: unknown;
}

export interface ChartTask {
  id: string;
  taskNumber: number | null;
  name: string;
  color: string;
  status: string;
  dependencies: readonly string[];
  parentId: string | null;
  createGitBranch: boolean;
  /** The agents' stored working time on the task. */
  agentRunMs: number;
  /** What the bar shows: a parent spans its children. */
  start: string;
  end: string;
  progress: number;
  depth: number;
  hasChildren: boolean;
  /** The stored dates, unchanged. */
  scheduledStartDate: string;
  scheduledEndDate: string;
}

/** The parent each task hangs under: none when it is missing or when the task sits in a parent cycle. */
export function effectiveParents(tasks: readonly GanttSourceTask[]): Map<string, string | null> {
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const parents = new Map<string, string | null>();
  for (const task of tasks) {
    const parent = task.parent_task_id && byId.has(task.parent_task_id) ? task.parent_task_id : null;
    parents.set(task.id, parent && !inParentCycle(task.id, byId) ? parent : null);
  }
  return parents;
}

/** True when following the task's parents leads back to it. */
function inParentCycle(id: string, byId: ReadonlyMap<string, GanttSourceTask>): boolean {
  const seen = new Set<string>();
  for (let current = byId.get(id)?.parent_task_id ?? null; current && byId.has(current);) {
    if (current === id) return true;
    if (seen.has(current)) return false;
    seen.add(current);
    current = byId.get(current)!.parent_task_id;
  }
  return false;
}

function validDay(day: string, fallback: string): string {
  return dayNumber(day) === null ? fallback : day;
}

/**
 * The chart rows of the tasks: depth-first pre-order with siblings by
 * sort_order; a collapsed parent hides its subtree. `today` stands in for
 * a missing or broken date.
 */
export function buildChartTasks(
  tasks: readonly GanttSourceTask[],
  collapsed: ReadonlySet<string>,
  today: string,
): ChartTask[] {
  const parents = effectiveParents(tasks);
  const children = new Map<string | null, GanttSourceTask[]>();
  for (const task of tasks) {
    const parent = parents.get(task.id) ?? null;
    children.set(parent, [...(children.get(parent) ?? []), task]);
  }
  for (const list of children.values()) list.sort((a, b) => a.sort_order - b.sort_order || a.id.localeCompare(b.id));

  const spans = new Map<string, { start: string; end: string; progress: number }>();
  const spanOf = (task: GanttSourceTask): { start: string; end: string; progress: number } => {
    const known = spans.get(task.id);
    if (known) return known;
    const kids = (children.get(task.id) ?? []).map(spanOf);
    const start = validDay(task.start_date, today);
    const span =
      kids.length === 0
        ? { start, end: validDay(task.end_date, start), progress: task.progress ?? 0 }
        : {
            start: kids.reduce((min, kid) => (kid.start < min ? kid.start : min), kids[0].start),
            end: kids.reduce((max, kid) => (kid.end > max ? kid.end : max), kids[0].end),
            progress: Math.round(kids.reduce((sum, kid) => sum + kid.progress, 0) / kids.length),
          };
    spans.set(task.id, span);
    return span;
  };

  const rows: ChartTask[] = [];
  const visit = (task: GanttSourceTask, depth: number) => {
    const kids = children.get(task.id) ?? [];
    const span = spanOf(task);
    rows.push({
      id: task.id,
      taskNumber: task.task_number ?? null,
      name: task.name,
      color: task.color,
      status: task.status,
      dependencies: task.dependencies ?? [],
      parentId: parents.get(task.id) ?? null,
      createGitBranch: task.create_git_branch === true,
      agentRunMs: Math.max(0, Number(task.agent_run_ms) || 0),
      start: span.start,
      end: span.end < span.start ? span.start : span.end,
      progress: span.progress,
      depth,
      hasChildren: kids.length > 0,
      scheduledStartDate: task.start_date,
      scheduledEndDate: task.end_date,
    });
    if (!collapsed.has(task.id)) for (const kid of kids) visit(kid, depth + 1);
  };
  for (const root of children.get(null) ?? []) visit(root, 0);
  return rows;
}

/** The ids of the task's ancestors, nearest first. */
export function ancestorsOf(id: string, tasks: readonly GanttSourceTask[]): string[] {
  const parents = effectiveParents(tasks);
  const found: string[] = [];
  for (let parent = parents.get(id) ?? null; parent && !found.includes(parent); parent = parents.get(parent) ?? null) {
    found.push(parent);
  }
  return found;
}
