import { taskDiffStatFields, trimmedOrNull } from "@/features/git";
import { getTaskBoardPosition, taskDifficulty, type BoardStates, type TaskRecord } from "@/features/tasks";

export type TaskProfile = { id: string; email: string | null; full_name: string | null; avatar: string | null };
export type TaskAgent = {
  id: string;
  name: string;
  avatar: string | null;
  provider: string;
  model: string;
  image_provider: string;
  image_model: string;
  skill_ids: string[];
};
export type TaskTag = { id: string; name: string; color: string; [column: string]: unknown };

/** A task as agent runs, queues and the board read it: the row with the people, agents, tags and dependencies. */
export interface EnrichedTask extends TaskRecord {
  parent_task_id: string | null;
  code: boolean;
  create_git_branch: boolean;
  archived_at: string | null;
  git_branch: string | null;
  git_base_branch: string | null;
  git_base_commit: string | null;
  git_head_commit: string | null;
  git_merged_at: string | null;
  git_merged_source_commit: string | null;
  git_merged_target_branch: string | null;
  git_changed_files: number | null;
  git_additions: number | null;
  git_deletions: number | null;
  dependencies: string[];
  assignee_ids: string[];
  assignees: TaskProfile[];
  agent_ids: string[];
  agents: TaskAgent[];
  created_by: TaskProfile | null;
  tags: TaskTag[];
}

const GIT_TEXT_FIELDS = [
  "git_branch",
  "git_base_branch",
  "git_base_commit",
  "git_head_commit",
  "git_merged_at",
  "git_merged_source_commit",
  "git_merged_target_branch",
] as const;

export type TaskLinks = {
  dependencies: string[];
  assigneeIds: string[];
  agentIds: string[];
  tagIds: string[];
};

export type TaskLookups = {
  profiles: ReadonlyMap<string, TaskProfile>;
  agents: ReadonlyMap<string, TaskAgent>;
  tags: ReadonlyMap<string, TaskTag>;
};

function found<T>(ids: readonly string[], byId: ReadonlyMap<string, T>): T[] {
  return ids.flatMap((id) => {
    const entry = byId.get(id);
    return entry ? [entry] : [];
  });
}

/** The row with its flags and git fields settled and its linked records attached. */
export function enrichTask(row: TaskRecord, links: TaskLinks, lookups: TaskLookups): EnrichedTask {
  const gitTexts = Object.fromEntries(GIT_TEXT_FIELDS.map((field) => [field, trimmedOrNull(row[field])]));
  const creator = typeof row.user_id === "string" ? row.user_id : null;
  return {
    ...row,
    ...gitTexts,
    ...taskDiffStatFields({
      git_changed_files: row.git_changed_files,
      git_additions: row.git_additions,
      git_deletions: row.git_deletions,
    }),
    parent_task_id: row.parent_task_id ?? null,
    code: row.code === true,
    create_git_branch: row.create_git_branch === true,
    difficulty: taskDifficulty(row.difficulty),
    archived_at: row.archived_at ?? null,
    dependencies: links.dependencies,
    assignee_ids: links.assigneeIds,
    assignees: found(links.assigneeIds, lookups.profiles),
    agent_ids: links.agentIds,
    agents: found(links.agentIds, lookups.agents),
    created_by: creator ? (lookups.profiles.get(creator) ?? null) : null,
    tags: found(links.tagIds, lookups.tags),
  } as EnrichedTask;
}

/** The tasks placed on the board: the stored position orders them, the status gives the column. */
export function withBoardPositions<T extends TaskRecord>(tasks: readonly T[], states: BoardStates): T[] {
  return tasks.map((task) => {
    const { column, sortOrder } = getTaskBoardPosition(task, states[task.id]);
    return { ...task, boardColumn: column, boardSortOrder: sortOrder };
  });
}

/** The tasks with the column their board card stands in, else the one their status gives. */
export function withBoardColumns<T extends TaskRecord>(
  tasks: readonly T[],
  boardTasks: readonly TaskRecord[],
): Array<T & { boardColumn: string }> {
  const columns = new Map(boardTasks.map((task) => [task.id, task.boardColumn]));
  return tasks.map((task) => ({
    ...task,
    boardColumn: columns.get(task.id) ?? getTaskBoardPosition(task, null).column,
  }));
}
