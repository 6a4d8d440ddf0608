import { isValidMergeTargetBranch } from "@/features/tasks";
import type { GitBranchRow, GitTreeSnapshot } from "../api";
import { trimmedOrNull, type GitTask } from "./gitTask";

export const TASK_BRANCH_PREFIX = "feature/";
/** The project run's trial branch; never a task branch. */
export const PREVIEW_BRANCH = "preview";
export const CONVENTIONAL_TYPES = [
  "feat",
  "fix",
  "docs",
  "style",
  "refactor",
  "perf",
  "test",
  "build",
  "ci",
  "chore",
  "revert",
] as const;

const SLUG_LIMIT = 40;
const TASK_ID_PART = 8;
const CONVENTIONAL_TITLE = new RegExp(`^(${CONVENTIONAL_TYPES.join("|")})(\\([^()\\r\\n]+\\))?!?:\\s+(.+)$`, "s");

export interface ConventionalTitle {
  type: string;
  description: string;
  commit: string;
}

export function parseConventionalTitle(title: string): ConventionalTitle {
  const text = (title ?? "").replace(/[\r\n]+/g, " ").trim();
  const match = CONVENTIONAL_TITLE.exec(text);
  if (match) return { type: match[1], description: match[3], commit: text };
  return { type: "feat", description: text, commit: `feat: ${text}` };
}

function branchSlug(text: string): string {
  const slug = text
    .normalize("NFKD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, SLUG_LIMIT);
  return slug === "" ? "task" : slug;
}

/** The part of a task id that names its branches. */
export function taskIdPart(taskId: string): string {
  const part = (taskId ?? "").replace(/-/g, "").slice(0, TASK_ID_PART);
  return part === "" ? "task" : part;
}

export function taskBranchName(taskId: string, title: string, conventions = false): string {
  const parsed = parseConventionalTitle(title);
  const prefix = conventions ? `${parsed.type}/` : TASK_BRANCH_PREFIX;
  const slug = branchSlug(conventions ? parsed.description : (title ?? ""));
  return `${prefix}${slug}-${taskIdPart(taskId)}`;
}

export function taskCommitMessage(title: string, conventions: boolean): string {
  return conventions ? parseConventionalTitle(title).commit : title;
}

/** A branch name as compared: trimmed, without one "refs/heads/" and then one "origin/". */
export function normalizeBranchName(name: string | null | undefined): string {
  return (name ?? "")
    .trim()
    .replace(/^refs\/heads\//, "")
    .replace(/^origin\//, "");
}

export function isSameBranch(a: string | null | undefined, b: string | null | undefined): boolean {
  const left = normalizeBranchName(a);
  return left !== "" && left === normalizeBranchName(b);
}

export function branchOrMain(name: string | null | undefined): string {
  return trimmedOrNull(name) ?? "main";
}

export function taskBranchOrBase(task: Pick<GitTask, "git_branch" | "git_base_branch">): string | null {
  return trimmedOrNull(task.git_branch) ?? trimmedOrNull(task.git_base_branch);
}

export function isTaskBranchName(name: string): boolean {
  return name.startsWith(TASK_BRANCH_PREFIX) || CONVENTIONAL_TYPES.some((type) => name.startsWith(`${type}/`));
}

export function taskBelongsToBranch(task: Pick<GitTask, "id" | "name" | "git_branch">, branch: string): boolean {
  const name = normalizeBranchName(branch);
  if (name === "") return false;
  if (isSameBranch(task.git_branch, name)) return true;
  if (!isTaskBranchName(name)) return false;
  return name.endsWith(`-${taskIdPart(task.id)}`) || name === taskBranchName(task.id, task.name);
}

/**
 * The project's primary branch setting. It reaches git on every member's
 * computer, so it must be a plain branch name under the same rules as a
 * merge target; empty means "main".
 */
export function isValidBranchChars(name: string): boolean {
  const text = (name ?? "").trim();
  return text === "" || isValidMergeTargetBranch(text);
}

export { isValidMergeTargetBranch };

/** A branch row of a folder's git tree, as far as the flows read it. */
export type GitTreeBranch = Pick<GitBranchRow, "name"> & Partial<GitBranchRow>;

/** A folder's git tree, as far as the flows read it. */
export type GitTreeView = Partial<Omit<GitTreeSnapshot, "branches" | "remoteBranches">> & {
  branches?: readonly GitTreeBranch[];
  remoteBranches?: readonly GitTreeBranch[];
};

export function findTaskTreeBranch(
  task: Pick<GitTask, "id" | "name" | "git_branch" | "create_git_branch">,
  tree: GitTreeView | null | undefined,
): GitTreeBranch | null {
  if (!tree) return null;
  const candidates: string[] = [];
  const own = trimmedOrNull(task.git_branch);
  if (own) candidates.push(own);
  if (task.create_git_branch !== false) {
    const derived = taskBranchName(task.id, task.name);
    if (derived !== own) candidates.push(derived);
  }
  for (const rows of [tree.branches ?? [], tree.remoteBranches ?? []]) {
    for (const candidate of candidates) {
      const found = rows.find((row) => isSameBranch(row.name, candidate));
      if (found) return found;
    }
  }
  return null;
}
