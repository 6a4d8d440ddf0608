// What a room's wall screen shows: the progress of the projects its teams
// work on, counted over the tasks that are nobody's parent.
export type DashboardTask = {
  id: string;
  project_id: string;
  parent_task_id: string | null;
  status: string;
  end_date: string | null;
};
export type DashboardProject = { id: string; name: string };
export type TeamProjectLink = { team_id: string; project_id: string };
/** The board role of a task status ("done", "run", "review", ...). */
export type RoleOfStatus = (status: string) => string;

export type RoomDashboard = {
  state: "loading" | "error" | "ready" | "unassigned";
  total: number;
  done: number;
  active: number;
  overdue: number;
  /** Percent done, rounded. */
  completion: number;
  projects: Array<{ id: string; name: string; total: number; done: number }>;
};

/** The read of every linked project's tasks, or where it stands. */
export type DashboardSource =
  | { state: "loading" | "error" }
  | { state: "ready"; projects: readonly DashboardProject[]; tasks: readonly DashboardTask[] };

const EMPTY = { total: 0, done: 0, active: 0, overdue: 0, completion: 0, projects: [] };

/** A screen with nothing to count yet: its links or tasks are being read, or could not be. */
export function dashboardInState(state: "loading" | "error" | "unassigned"): RoomDashboard {
  return { state, ...EMPTY };
}

/** The projects linked to a room: those of its associated teams, once each, in link order. */
export function roomProjectIds(teamIds: readonly string[], links: readonly TeamProjectLink[]): string[] {
  const teams = new Set(teamIds);
  return [...new Set(links.filter((link) => teams.has(link.team_id)).map((link) => link.project_id))];
}

/** The leaf tasks: those no other task names as its parent. */
function leafTasks(tasks: readonly DashboardTask[]): DashboardTask[] {
  const parents = new Set(tasks.flatMap((task) => (task.parent_task_id ? [task.parent_task_id] : [])));
  return tasks.filter((task) => !parents.has(task.id));
}

/**
 * The screen of a room linked to `projectIds` (projects the user cannot read
 * count as not linked). `today` is the local day, YYYY-MM-DD: a task is
 * overdue when its end date is before it and it is not done.
 */
export function roomDashboard(
  projectIds: readonly string[],
  source: DashboardSource,
  roleOf: RoleOfStatus,
  today: string,
): RoomDashboard {
  if (projectIds.length === 0) return dashboardInState("unassigned");
  if (source.state !== "ready") return dashboardInState(source.state);
  const readable = projectIds.flatMap((id) => source.projects.filter((project) => project.id === id));
  if (readable.length === 0) return dashboardInState("unassigned");
  const linked = new Set(readable.map((project) => project.id));
  const tasks = leafTasks(source.tasks.filter((task) => linked.has(task.project_id)));
  const isDone = (task: DashboardTask) => roleOf(task.status) === "done";
  const done = tasks.filter(isDone).length;
  const active = tasks.filter((task) => ["run", "review"].includes(roleOf(task.status))).length;
  const overdue = tasks.filter((task) => !isDone(task) && !!task.end_date && task.end_date < today).length;
  return {
    state: "ready",
    total: tasks.length,
    done,
    active,
    overdue,
    completion: tasks.length === 0 ? 0 : Math.round((done / tasks.length) * 100),
    projects: readable.map((project) => {
      const own = tasks.filter((task) => task.project_id === project.id);
      return { id: project.id, name: project.name, total: own.length, done: own.filter(isDone).length };
    }),
  };
}
