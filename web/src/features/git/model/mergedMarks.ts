import { findTaskTreeBranch, isSameBranch, type GitTreeView } from "./branchNames";
import { trimmedOrNull, type GitTask } from "./gitTask";

// Tasks this page knows to be merged before the backend or the tree says so
// (a column merge that deleted the source branch leaves nothing to look at),
// and the tasks whose column merge is under way. The board draws both.
const mergedMarks = new Set<string>();
const merging = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

/** Told of every change of either set. */
export function subscribeMergeMarks(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Grows on every change, for readers that cache what they derived from the sets. */
export function mergeMarksVersion(): number {
  return version;
}

export function markTaskMerged(taskId: string): void {
  const id = taskId.trim();
  if (!id || mergedMarks.has(id)) return;
  mergedMarks.add(id);
  changed();
}

/** A new branch for the task starts its work afresh. */
export function clearTaskMergedMark(taskId: string): void {
  if (mergedMarks.delete(taskId.trim())) changed();
}

export function hasTaskMergedMark(taskId: string): boolean {
  return mergedMarks.has(taskId.trim());
}

export function setTaskMerging(taskId: string, on: boolean): void {
  const id = taskId.trim();
  if (!id || merging.has(id) === on) return;
  if (on) merging.add(id);
  else merging.delete(id);
  changed();
}

export function isTaskMerging(taskId: string): boolean {
  return merging.has(taskId.trim());
}

export function mergingTaskIds(): string[] {
  return [...merging];
}

export function isTaskMerged(task: GitTask, tree: GitTreeView | null | undefined): boolean {
  if (mergedMarks.has(task.id)) return true;
  const branch = findTaskTreeBranch(task, tree);
  if (branch) return branch.merged === true;
  if (trimmedOrNull(task.git_merged_at)) return true;
  const head = trimmedOrNull(task.git_head_commit);
  return head !== null && (tree?.defaultBranchCommits ?? []).includes(head);
}

/**
 * The task names a branch that neither this folder nor its remote has, and
 * no merge explains it. A tree whose remote could not be read says nothing
 * of the remote's branches, so it never calls one missing.
 */
export function isBranchMissing(task: GitTask, tree: GitTreeView | null | undefined): boolean {
  const branch = trimmedOrNull(task.git_branch);
  if (!branch || !tree || trimmedOrNull(tree.remoteError) || isTaskMerged(task, tree)) return false;
  return !treeNamesBranch(tree, branch);
}

/** Whether the tree holds the branch, locally or on its remote. */
export function treeNamesBranch(tree: GitTreeView, branch: string): boolean {
  const rows = [...(tree.branches ?? []), ...(tree.remoteBranches ?? [])];
  return rows.some((row) => isSameBranch(row.name, branch));
}
