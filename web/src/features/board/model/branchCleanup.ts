import { mayDeleteBranch } from "./cardFacts";

/** What clean-up needs of a task. */
export interface CleanupTask {
  id: string;
  name: string;
  project_id: string;
  create_git_branch?: boolean | null;
  git_branch?: unknown;
}

/** The branch a task works on: its recorded one, else the one it would get, else none. */
export function taskBranchOf(task: CleanupTask, branchName: (task: CleanupTask) => string): string | null {
  const recorded = typeof task.git_branch === "string" ? task.git_branch.trim() : "";
  if (recorded) return recorded;
  return task.create_git_branch === true ? branchName(task) : null;
}

export function hasGitWork(task: CleanupTask): boolean {
  return task.create_git_branch === true || (typeof task.git_branch === "string" && task.git_branch.trim() !== "");
}

/** Per project folder: the tasks whose worktrees go and the distinct branches that may be deleted. */
export interface FolderCleanup {
  folder: string;
  worktreeTaskIds: string[];
  branches: string[];
}

/**
 * What deleting these families cleans up in the folders of git projects on
 * this computer. Each folder's default branch (and main, master, preview) is
 * never offered.
 */
export function plannedCleanup(
  families: readonly (readonly CleanupTask[])[],
  folderOf: (projectId: string) => string | null,
  branchName: (task: CleanupTask) => string,
  defaultBranchOf: (folder: string) => string | null,
  /** One task deleted on its own: a task working on a shared branch keeps its worktree. */
  sparingSharedBranches = false,
): FolderCleanup[] {
  const byFolder = new Map<string, FolderCleanup>();
  for (const family of families) {
    for (const task of family) {
      const folder = folderOf(task.project_id);
      if (!folder || !hasGitWork(task)) continue;
      const branch = taskBranchOf(task, branchName);
      const deletable = branch !== null && mayDeleteBranch(branch, defaultBranchOf(folder));
      if (sparingSharedBranches && branch !== null && !deletable) continue;
      const entry = byFolder.get(folder) ?? { folder, worktreeTaskIds: [], branches: [] };
      entry.worktreeTaskIds.push(task.id);
      if (deletable && !entry.branches.includes(branch)) entry.branches.push(branch);
      byFolder.set(folder, entry);
    }
  }
  return [...byFolder.values()];
}
