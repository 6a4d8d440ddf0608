/** The task fields the recent list reads. */
export interface RecentTaskFacts {
  id: string;
  project_id: string;
  name: string;
  user_id?: string | null;
  agent_ids: readonly string[];
  archived_at?: string | null;
  updated_at?: string;
  created_at?: string;
}

export const RECENT_TASKS_LIMIT = 120;

const changedAt = (task: RecentTaskFacts) => task.updated_at || task.created_at || "";

/**
 * The tasks a person follows in the compact widget: open ones that have
 * agents or that the person created, the newest change first, then by name;
 * `limit` null keeps them all.
 */
export function recentTasksForUser<T extends RecentTaskFacts>(
  tasks: readonly T[],
  userId: string | null,
  options: { projectId?: string | null; limit?: number | null } = {},
): T[] {
  const limit = options.limit === undefined ? RECENT_TASKS_LIMIT : options.limit;
  const chosen = tasks
    .filter((task) => !task.archived_at)
    .filter((task) => !options.projectId || task.project_id === options.projectId)
    .filter((task) => task.agent_ids.length > 0 || (userId !== null && task.user_id === userId))
    .sort((a, b) => changedAt(b).localeCompare(changedAt(a)) || a.name.localeCompare(b.name));
  return limit === null ? chosen : chosen.slice(0, limit);
}

const twoDigits = (value: number) => String(value).padStart(2, "0");

/** A running time as hours:minutes:seconds, minutes and seconds with two digits. */
export function elapsedText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 3600)}:${twoDigits(Math.floor(seconds / 60) % 60)}:${twoDigits(seconds % 60)}`;
}
