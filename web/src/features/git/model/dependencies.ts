import type { BoardColumnConfig } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import type { TaskDependencySource } from "../api";
import { branchOrMain, isSameBranch, normalizeBranchName, taskBranchOrBase } from "./branchNames";
import { taskColumn, trimmedOrNull, type GitTask } from "./gitTask";
import { hasTaskMergedMark } from "./mergedMarks";

export type RunColumns = Pick<BoardColumnConfig, "review" | "done">;

function ownDependencies(task: GitTask): string[] {
  const ids = (task.dependencies ?? []).map((id) => (typeof id === "string" ? id.trim() : "")).filter(Boolean);
  return [...new Set(ids)];
}

function childrenByParent(tasks: readonly GitTask[]): Map<string, GitTask[]> {
  const children = new Map<string, GitTask[]>();
  for (const task of tasks) {
    if (!task.parent_task_id) continue;
    children.set(task.parent_task_id, [...(children.get(task.parent_task_id) ?? []), task]);
  }
  return children;
}

function subtreeOf(rootId: string, children: Map<string, GitTask[]>): Set<string> {
  const subtree = new Set<string>([rootId]);
  const pending = [rootId];
  while (pending.length > 0) {
    for (const child of children.get(pending.pop()!) ?? []) {
      if (subtree.has(child.id)) continue;
      subtree.add(child.id);
      pending.push(child.id);
    }
  }
  return subtree;
}

/** The task and its parents up the chain, stopping at a cycle or a missing parent. */
function ancestorsOf(task: GitTask, byId: Map<string, GitTask>): Set<string> {
  const ancestors = new Set<string>([task.id]);
  for (let parent = task.parent_task_id; parent && !ancestors.has(parent); parent = byId.get(parent)?.parent_task_id) {
    ancestors.add(parent);
  }
  return ancestors;
}

/**
 * The task's dependencies with every parent task replaced by its unarchived
 * descendants; the task's own subtree is never its own dependency. A
 * dependency on one of the task's own ancestors stays whole: expanded, it
 * would hold the task's own siblings instead of the ancestor's column.
 */
export function dependencyTasks(task: GitTask, tasks: readonly GitTask[]): string[] {
  const byId = new Map(tasks.map((entry) => [entry.id, entry]));
  const ancestors = ancestorsOf(task, byId);
  const children = childrenByParent(tasks);
  const parents = new Set(
    tasks.filter((entry) => !entry.archived_at && entry.parent_task_id).map((e) => e.parent_task_id),
  );
  const ownSubtree = subtreeOf(task.id, children);
  const result = new Set<string>();
  const addDescendants = (id: string, seen: Set<string>) => {
    for (const child of children.get(id) ?? []) {
      if (ownSubtree.has(child.id) || seen.has(child.id)) continue;
      seen.add(child.id);
      if (!child.archived_at) result.add(child.id);
      addDescendants(child.id, seen);
    }
  };
  for (const id of ownDependencies(task)) {
    const keepsItself = ancestors.has(id) || !byId.has(id) || !parents.has(id);
    if (keepsItself) result.add(id);
    else addDescendants(id, new Set([id]));
  }
  return [...result];
}

function shouldHaveBranch(task: GitTask): boolean {
  return task.create_git_branch === true || task.code === true || (task.agent_ids ?? []).length > 0;
}

function inRunColumns(task: GitTask, columns: RunColumns): boolean {
  const column = taskColumn(task);
  return column !== "" && (column === columns.review || column === columns.done);
}

function dependencyMessages(dependency: GitTask | undefined, columns: RunColumns, checkBranches: boolean): string[] {
  if (!dependency) return [translate("kanban.missingDependency")];
  const name = dependency.name;
  const messages: string[] = [];
  if (!inRunColumns(dependency, columns)) messages.push(translate("kanban.dependencyNotRun", { name }));
  if (!checkBranches) return messages;
  const branch = trimmedOrNull(dependency.git_branch);
  if (!branch && shouldHaveBranch(dependency)) messages.push(translate("kanban.dependencyNoBranch", { name }));
  if (branch && trimmedOrNull(dependency.git_merged_at) && !trimmedOrNull(dependency.git_head_commit)) {
    messages.push(translate("kanban.dependencyNoMergedCommit", { name }));
  }
  return messages;
}

/** Why the task's dependencies do not let it run yet, as one sentence, or null. */
export function taskDependencyError(
  task: GitTask,
  tasks: readonly GitTask[],
  columns: RunColumns,
  checkBranches = true,
): string | null {
  const byId = new Map(tasks.map((entry) => [entry.id, entry]));
  const messages = dependencyTasks(task, tasks).flatMap((id) =>
    dependencyMessages(byId.get(id), columns, checkBranches),
  );
  if (messages.length === 0) return null;
  const text = messages.join(". ");
  return `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;
}

function expandedDependencies(task: GitTask, tasks: readonly GitTask[]): GitTask[] {
  const byId = new Map(tasks.map((entry) => [entry.id, entry]));
  return dependencyTasks(task, tasks)
    .map((id) => byId.get(id))
    .filter((entry): entry is GitTask => entry !== undefined);
}

function isRecordedMerged(task: GitTask): boolean {
  return hasTaskMergedMark(task.id) || trimmedOrNull(task.git_merged_at) !== null;
}

export function taskDependencyBranches(
  task: GitTask,
  tasks: readonly GitTask[],
  columns: RunColumns,
): TaskDependencySource[] {
  if (taskDependencyError(task, tasks, columns) !== null) return [];
  const sources = expandedDependencies(task, tasks)
    .filter((dependency) => inRunColumns(dependency, columns) && trimmedOrNull(dependency.git_branch))
    .map((dependency) => ({
      branch: normalizeBranchName(dependency.git_branch),
      headCommit: trimmedOrNull(dependency.git_merged_at) ? trimmedOrNull(dependency.git_head_commit) : null,
    }));
  return sources.sort(
    (a, b) => a.branch.localeCompare(b.branch) || (a.headCommit ?? "").localeCompare(b.headCommit ?? ""),
  );
}

function baseLinks(tasks: readonly GitTask[]): Map<string, Set<string>> {
  const links = new Map<string, Set<string>>();
  for (const entry of tasks) {
    const branch = normalizeBranchName(entry.git_branch);
    const base = normalizeBranchName(entry.git_base_branch);
    if (!branch || !base) continue;
    links.set(branch, (links.get(branch) ?? new Set()).add(base));
  }
  return links;
}

function reachableFrom(start: string, links: Map<string, Set<string>>): Set<string> {
  const reached = new Set<string>([start]);
  const pending = [start];
  while (pending.length > 0) {
    for (const base of links.get(pending.pop()!) ?? []) {
      if (reached.has(base)) continue;
      reached.add(base);
      pending.push(base);
    }
  }
  return reached;
}

/** The branch the unmerged dependencies stack up to, when one of them carries all the others. */
function stackedDependencyBase(task: GitTask, tasks: readonly GitTask[], columns: RunColumns): string | null {
  if (trimmedOrNull(task.git_branch) || taskDependencyError(task, tasks, columns) !== null) return null;
  const branches = [
    ...new Set(
      expandedDependencies(task, tasks)
        .filter((dependency) => !isRecordedMerged(dependency))
        .map((dependency) => normalizeBranchName(dependency.git_branch))
        .filter(Boolean),
    ),
  ];
  if (branches.length === 0) return null;
  let stacked: string | null = branches.length === 1 ? branches[0] : null;
  if (stacked === null) {
    const links = baseLinks(tasks);
    stacked =
      branches.find((candidate) => {
        const reached = reachableFrom(candidate, links);
        return branches.every((other) => reached.has(other));
      }) ?? null;
  }
  return stacked !== null && isSameBranch(stacked, task.git_base_branch) ? null : stacked;
}

function parentBase(task: GitTask, parent: GitTask | undefined, primaryBranch: string): string | null {
  if (trimmedOrNull(task.git_branch) || !parent) return null;
  const inherited = taskBranchOrBase(parent);
  if (!inherited) return null;
  const own = trimmedOrNull(task.git_base_branch);
  const takesParent = !own || isSameBranch(own, primaryBranch) || isSameBranch(own, inherited);
  return takesParent ? inherited : null;
}

/** A base on a branch whose dependency work is all merged moves on to where that work went. */
function afterMergedDependencies(
  task: GitTask,
  base: string,
  tasks: readonly GitTask[],
  columns: RunColumns,
  parent: GitTask | undefined,
  primaryBranch: string,
): string | null {
  const baseIsMergedBranch = tasks.some((entry) => isRecordedMerged(entry) && isSameBranch(entry.git_branch, base));
  if (!baseIsMergedBranch || ownDependencies(task).length === 0) return null;
  const onBase = taskDependencyBranches(task, tasks, columns).filter((source) => isSameBranch(source.branch, base));
  const dependenciesOnBase = expandedDependencies(task, tasks).filter((entry) => isSameBranch(entry.git_branch, base));
  if (onBase.length === 0 || !dependenciesOnBase.every(isRecordedMerged)) return null;
  const parentBranch = parent && !isRecordedMerged(parent) ? taskBranchOrBase(parent) : null;
  if (parentBranch && !isSameBranch(parentBranch, base)) return parentBranch;
  return branchOrMain(primaryBranch);
}

/** The task as it will run: its git_base_branch settled from dependencies, parent and primary branch. */
export function effectiveBaseBranch<T extends GitTask>(
  task: T,
  tasks: readonly GitTask[],
  primaryBranch: string,
  columns: RunColumns,
): T {
  const primary = branchOrMain(primaryBranch);
  const parent = tasks.find((entry) => entry.id === task.parent_task_id);
  const own = trimmedOrNull(task.git_base_branch);
  const chosen = stackedDependencyBase(task, tasks, columns) ?? parentBase(task, parent, primary);
  const considered = chosen ?? own;
  const moved = considered ? afterMergedDependencies(task, considered, tasks, columns, parent, primary) : null;
  return { ...task, git_base_branch: moved ?? chosen ?? own ?? primary };
}
