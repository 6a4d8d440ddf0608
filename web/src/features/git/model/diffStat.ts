import { branchOrMain, isSameBranch, taskBranchName, type GitTreeBranch, type GitTreeView } from "./branchNames";
import { trimmedOrNull, type GitTask } from "./gitTask";
import { countDiffLines } from "./unifiedDiff";
import type { GitSnapshot } from "../api";

export interface DiffStat {
  files: number;
  additions: number;
  deletions: number;
}

/** A working-tree or branch snapshot, as far as the diff views read it. */
export type DiffSnapshot = Partial<GitSnapshot>;

export function isFailedSnapshot(snapshot: DiffSnapshot | null | undefined): boolean {
  return !snapshot || (typeof snapshot.error === "string" && snapshot.error !== "");
}

export function diffStatOf(snapshot: DiffSnapshot | null | undefined): DiffStat | null {
  if (!snapshot || isFailedSnapshot(snapshot)) return null;
  return { files: (snapshot.files ?? []).length, ...countDiffLines(snapshot.diff) };
}

function storedCount(value: unknown): number | null {
  const number =
    typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(number) && number >= 0 ? Math.trunc(number) : null;
}

/** The backend keeps the changed files themselves; older rows hold their count. */
function storedFileCount(value: unknown): number | null {
  return Array.isArray(value) ? value.length : storedCount(value);
}

export function taskDiffStatFields(task: Pick<GitTask, "git_changed_files" | "git_additions" | "git_deletions">): {
  git_changed_files: number | null;
  git_additions: number | null;
  git_deletions: number | null;
} {
  return {
    git_changed_files: storedFileCount(task.git_changed_files),
    git_additions: storedCount(task.git_additions),
    git_deletions: storedCount(task.git_deletions),
  };
}

export function taskDiffStat(
  task: Pick<GitTask, "git_changed_files" | "git_additions" | "git_deletions">,
): DiffStat | null {
  const { git_changed_files: files, git_additions: additions, git_deletions: deletions } = taskDiffStatFields(task);
  return files === null || additions === null || deletions === null ? null : { files, additions, deletions };
}

export function sameDiffStat(a: DiffStat | null, b: DiffStat | null): boolean {
  if (!a || !b) return a === b;
  return a.files === b.files && a.additions === b.additions && a.deletions === b.deletions;
}

export type FileChangeKind = "added" | "deleted" | "renamed" | "modified";

export function fileChangeKind(file: {
  isNew?: boolean;
  isDeleted?: boolean;
  isRenamed?: boolean;
  status?: string | null;
}): FileChangeKind {
  if (file.isDeleted) return "deleted";
  if (file.isNew) return "added";
  if (file.isRenamed) return "renamed";
  const status = (file.status ?? "").trim().toUpperCase();
  if (status === "??" || status.includes("A")) return "added";
  if (status.includes("D")) return "deleted";
  if (status.includes("R")) return "renamed";
  return "modified";
}

export interface TaskBranchPair {
  taskId: string;
  branch: string;
  base: string;
}

export function taskBranchPair(task: GitTask, creating = false, conventions = false): TaskBranchPair | null {
  const derived = creating && task.create_git_branch ? taskBranchName(task.id, task.name, conventions) : null;
  const branch = trimmedOrNull(task.git_branch) ?? derived;
  if (!branch) return null;
  const base = branchOrMain(task.git_base_branch);
  return base === branch ? null : { taskId: task.id, branch, base };
}

/** What a task branch found in the folder's tree is compared against. */
export function branchCompareBase(
  task: GitTask,
  branch: string,
  treeBranch: GitTreeBranch,
  tree: GitTreeView,
): string | null {
  const parent = trimmedOrNull(treeBranch.parent);
  const baseCommit = trimmedOrNull(treeBranch.baseCommit);
  const candidates = [
    trimmedOrNull(task.git_base_branch),
    parent,
    isSameBranch(tree.defaultBranch, branch) ? null : trimmedOrNull(tree.defaultBranch),
    parent && baseCommit !== trimmedOrNull(treeBranch.sha) ? baseCommit : null,
    trimmedOrNull(task.git_base_commit),
  ];
  return candidates.find((candidate) => candidate !== null && !isSameBranch(candidate, branch)) ?? null;
}
