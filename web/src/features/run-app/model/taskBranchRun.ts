import type { GitUser } from "@/features/git";
import type { RunButtonInput } from "./runButtonState";

/** The git facts of a task row that say which branch a run tries (the row is read whole). */
export type TaskBranchFacts = {
  id: string;
  git_branch?: unknown;
  git_base_branch?: unknown;
  git_head_commit?: unknown;
  git_merged_at?: unknown;
};

function textOf(value: unknown): string | null {
  return typeof value === "string" && value ? value : null;
}

/** The run of a task's branch from the project's folder on this computer. */
export function taskBranchRunInput(
  task: TaskBranchFacts,
  projectName: string,
  cwd: string | null,
  gitUser?: GitUser,
): RunButtonInput {
  return {
    cwd,
    projectName,
    taskId: task.id,
    branch: textOf(task.git_branch),
    base: textOf(task.git_base_branch),
    headCommit: textOf(task.git_head_commit),
    mergedAt: textOf(task.git_merged_at),
    gitUser,
  };
}
