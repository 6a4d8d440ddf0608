// Deleting tasks whose work lives in a git branch and a task worktree on
// this computer: the worktrees go first (git keeps a branch that a worktree
// has checked out), then the branches the user agreed to drop.
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { askConfirmation } from "@/ui/confirm";
import { projectLocalPaths } from "@/features/project-settings";
import {
  cleanupTaskWorktree,
  gitDeleteBranch,
  loadGitTreeSnapshot,
  signedInUserId,
  taskBranchName,
} from "@/features/git";
import type { BoardProject, BoardTask } from "../api";
import { hasGitWork, plannedCleanup, type FolderCleanup } from "../model/branchCleanup";
import { familyOf } from "../model/taskFamily";

/** Asks once about all the branches; no branch asks nothing and answers no. */
export function askDeleteBranches(branches: readonly string[]): Promise<boolean> {
  if (branches.length === 0) return Promise.resolve(false);
  const message =
    branches.length === 1
      ? translate("tasks.deleteBranchConfirm", { name: branches[0] })
      : `${translate("tasks.deleteBranchesConfirm")}\n\n${branches.map((branch) => `• ${branch}`).join("\n")}`;
  return askConfirmation(message, {
    title: translate("tasks.gitBranchTitle"),
    confirmLabel: translate(branches.length === 1 ? "tasks.deleteAlsoBranch" : "tasks.deleteAlsoBranches"),
    cancelLabel: translate("tasks.keepBranch"),
    destructive: true,
  });
}

/**
 * The clean-up of deleting these families, worked out against each folder's
 * tree. Outside the desktop application nothing is cleaned up.
 */
export async function cleanupPlan(
  families: readonly (readonly BoardTask[])[],
  projects: readonly BoardProject[],
  sparingSharedBranches = false,
): Promise<FolderCleanup[]> {
  if (!isDesktopApp()) return [];
  // The folders are kept per user: the ones this user set.
  const folders = readPersistedSetting(projectLocalPaths, await signedInUserId());
  const gitProjects = new Map(
    projects.filter((project) => project.git_enabled).map((project) => [project.id, project]),
  );
  const folderOf = (projectId: string) => (gitProjects.has(projectId) ? folders[projectId]?.trim() || null : null);
  const wanted = new Set(
    families
      .flat()
      .filter(hasGitWork)
      .flatMap((task) => folderOf(task.project_id) ?? []),
  );
  const defaults = new Map<string, string | null>();
  for (const folder of wanted)
    defaults.set(folder, (await loadGitTreeSnapshot(folder, { fetchRemote: false })).defaultBranch);
  const branchName = (task: { id: string; name: string; project_id: string }) =>
    taskBranchName(task.id, task.name, gitProjects.get(task.project_id)?.git_conventions_enabled === true);
  return plannedCleanup(
    families,
    folderOf,
    branchName,
    (folder) => defaults.get(folder) ?? null,
    sparingSharedBranches,
  );
}

/** Removes the worktrees, then asks about the branches and deletes them when agreed. A failure aborts the delete. */
export async function runCleanup(plan: readonly FolderCleanup[]): Promise<void> {
  for (const entry of plan) {
    for (const taskId of entry.worktreeTaskIds) await cleanupTaskWorktree(entry.folder, taskId, { force: true });
  }
  const branches = [...new Set(plan.flatMap((entry) => entry.branches))];
  if (!(await askDeleteBranches(branches))) return;
  for (const entry of plan) for (const branch of entry.branches) await gitDeleteBranch(entry.folder, branch);
}

/**
 * The question before deleting one task (and its subtasks). When its work
 * lives in a git folder of this computer the question says that the
 * worktree's uncommitted changes go; once agreed, the worktrees are removed
 * and the deletable branches offered. Answers whether to delete.
 */
export async function confirmTaskDelete(
  task: BoardTask,
  tasks: readonly BoardTask[],
  projects: readonly BoardProject[],
): Promise<boolean> {
  const family = familyOf(task, tasks);
  const plan = await cleanupPlan([family], projects, true);
  const children = family.length - 1;
  const question =
    children > 0
      ? translate("tasks.deleteConfirmWithChildren", { name: task.name, count: children })
      : translate("tasks.deleteConfirm", { name: task.name });
  const agreed = await askConfirmation(
    plan.length > 0 ? `${question}\n\n${translate("tasks.deleteGitDirty")}` : question,
    { title: translate("gantt.deleteTask"), confirmLabel: translate("common.delete"), destructive: true },
  );
  if (!agreed) return false;
  await runCleanup(plan);
  return true;
}
