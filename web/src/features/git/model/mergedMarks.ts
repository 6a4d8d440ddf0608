import { findTaskTreeBranch, isSameBranch, type GitTreeView } from "./branchNames";
import { trimmedOrNull, type GitTask } from "./gitTask";

// Tasks this page knows to be merged before the backend or the tree says so:
// a column merge that deleted the source branch leaves nothing to look at.
const mergedMarks = new Set<string>();

export function markTaskMerged(taskId: string): void {
  mergedMarks.add(taskId);
}

/** A new branch for the task starts its work afresh. */
export function clearTaskMergedMark(taskId: string): void {
  mergedMarks.delete(taskId);
}

export function hasTaskMergedMark(taskId: string): boolean {
  return mergedMarks.has(taskId);
}

export function isTaskMerged(task: GitTask, tree: GitTreeView | null | undefined): boolean {
  if (mergedMarks.has(task.id)) return true;
  const branch = findTaskTreeBranch(task, tree);
  if (branch) return branch.merged === true;
  if (trimmedOrNull(task.git_merged_at)) return true;
  const head = trimmedOrNull(task.git_head_commit);
  return head !== null && (tree?.defaultBranchCommits ?? []).includes(head);
}

/** The task names a branch that neither this folder nor its remote has, and no merge explains it. */
export function isBranchMissing(task: GitTask, tree: GitTreeView | null | undefined): boolean {
  const branch = trimmedOrNull(task.git_branch);
  if (!branch || !tree || isTaskMerged(task, tree)) return false;
  const rows = [...(tree.branches ?? []), ...(tree.remoteBranches ?? [])];
  return !rows.some((row) => isSameBranch(row.name, branch));
}
