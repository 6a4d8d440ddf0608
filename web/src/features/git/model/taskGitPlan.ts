import type { GitBranchRow, GitTreeSnapshot } from "../api";
import { findTaskTreeBranch, isSameBranch } from "./branchNames";
import { taskBranchPair, taskDiffStat, type DiffStat } from "./diffStat";
import type { GitTask } from "./gitTask";
import { cachedGitTree, gitTreeError } from "./gitTreeCache";
import { isBranchMissing } from "./mergedMarks";
import { compareBaseOfBranch } from "./workspaceRows";

/** What a task's git buttons can do with the folder's tree as it is known now. */
export interface TaskGitPlan {
  branch: string | null;
  base: string | null;
  missing: boolean;
  /** The changes can be opened: branch and base known and different, and there is work to look at. */
  canSeeChanges: boolean;
  /** The branch a trial on the computer prepares, or null when there is nothing to try. */
  trialBranch: string | null;
}

function hasChanges(stat: DiffStat | null, row: GitBranchRow | null): boolean {
  const counted = stat !== null && (stat.files > 0 || stat.additions > 0 || stat.deletions > 0);
  return counted || (row !== null && (row.ahead > 0 || (row.dirty ?? 0) > 0));
}

export function taskGitPlan(
  task: GitTask,
  tree: GitTreeSnapshot | null,
  treeError: string | null,
  diffStat: DiffStat | null | undefined,
  conventionsEnabled = false,
): TaskGitPlan {
  const existing = taskBranchPair(task, false);
  const derived = taskBranchPair(task, true, conventionsEnabled);
  const branch = existing?.branch ?? derived?.branch ?? (task.git_branch?.trim() || null);
  const row = branch ? (findTaskTreeBranch({ ...task, git_branch: branch }, tree) as GitBranchRow | null) : null;
  const base = row
    ? compareBaseOfBranch(row, [task], tree?.defaultBranch ?? null)
    : ((existing ?? derived)?.base ?? null);
  const missing = tree !== null && !treeError && isBranchMissing(task, tree);
  const changes = hasChanges(diffStat ?? taskDiffStat(task), row);
  const comparable = branch !== null && base !== null && base !== branch && !missing;
  const tryable = existing?.branch ?? (changes || row ? (derived?.branch ?? null) : null);
  return {
    branch,
    base,
    missing,
    canSeeChanges: comparable && (existing !== null || changes),
    trialBranch: missing ? null : tryable,
  };
}

/** The folder's checkout shows the trial of this branch now. */
export function isBranchInTrial(tree: GitTreeSnapshot | null, branch: string | null): boolean {
  return branch !== null && isSameBranch(tree?.preview?.source, branch);
}

/**
 * The task's plan by the tree the page last read of its folder, for entries
 * drawn at the moment they are asked for (a card's menu), with whether its
 * branch is on trial.
 */
export function cachedTaskGitPlan(
  task: GitTask,
  source: { cwd: string | null; diffStat?: DiffStat | null; conventionsEnabled?: boolean },
): TaskGitPlan & { inTrial: boolean } {
  const folder = source.cwd?.trim() || null;
  const tree = folder ? cachedGitTree(folder) : null;
  const error = folder ? gitTreeError(folder) : null;
  const plan = taskGitPlan(task, tree, error, source.diffStat, source.conventionsEnabled === true);
  return { ...plan, inTrial: isBranchInTrial(tree, plan.trialBranch) };
}
