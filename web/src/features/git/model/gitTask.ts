/** The fields of a task (a `tasks` row) that the git flows read. */
export interface GitTask {
  id: string;
  name: string;
  project_id?: string;
  task_number?: number | null;
  parent_task_id?: string | null;
  archived_at?: string | null;
  classification?: string | null;
  status?: string;
  /** The board column the task is in, when the board has placed it. */
  boardColumn?: string;
  dependencies?: readonly string[] | null;
  agent_ids?: readonly string[] | null;
  code?: boolean | null;
  create_git_branch?: boolean | null;
  agent_run_ms?: number | null;
  git_branch?: string | null;
  git_base_branch?: string | null;
  git_base_commit?: string | null;
  git_head_commit?: string | null;
  git_merged_at?: string | null;
  git_merged_source_commit?: string | null;
  git_merged_target_branch?: string | null;
  git_changed_files?: unknown;
  git_additions?: unknown;
  git_deletions?: unknown;
}

/** A text field trimmed; empty or not a text gives null. */
export function trimmedOrNull(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  return text === "" ? null : text;
}

/** The column a task stands in: the board's placement, else its status. */
export function taskColumn(task: Pick<GitTask, "boardColumn" | "status">): string {
  return (task.boardColumn ?? task.status ?? "").trim().toLowerCase();
}
