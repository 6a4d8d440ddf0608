// What the workspace panel shows of a folder's git tree: which branches are
// the work of tasks, under which parent, in which group, with which texts.
import { translate } from "@/platform/i18n/translator";
import type { GitBranchRow, GitTreeSnapshot } from "../api";
import { isSameBranch, isTaskBranchName, PREVIEW_BRANCH, taskBelongsToBranch, taskBranchName } from "./branchNames";
import { trimmedOrNull, type GitTask } from "./gitTask";

export type BranchGroup = "ready" | "running" | "idle";

/** The groups in display order, with their labels. */
export const TREE_STATES: ReadonlyArray<{ group: BranchGroup; labelKey: string }> = [
  { group: "ready", labelKey: "workspace.treeReady" },
  { group: "running", labelKey: "workspace.treeRunning" },
  { group: "idle", labelKey: "workspace.treeIdle" },
];

function remoteOnlyRows(tree: GitTreeSnapshot): GitBranchRow[] {
  const local = new Set(tree.branches.map((row) => row.name));
  return (tree.remoteBranches ?? []).filter((row) => !local.has(row.name)).map((row) => ({ ...row, local: false }));
}

function reparented(row: GitBranchRow, parent: string | null, defaultBranch: string | null): GitBranchRow {
  if (!parent || !isSameBranch(parent, defaultBranch) || row.aheadDefault === undefined) return { ...row, parent };
  const merged = row.merged && row.aheadDefault === 0 && !row.dirty;
  return merged
    ? { ...row, parent, merged, ahead: 0, behind: 0 }
    : { ...row, parent, merged, ahead: row.aheadDefault, behind: row.behindDefault ?? 0 };
}

function keptParent(
  row: GitBranchRow,
  start: string | null,
  byName: Map<string, GitBranchRow>,
  kept: Set<string>,
  defaultBranch: string | null,
): string | null {
  const seen = new Set<string>([row.name]);
  let name = start;
  while (name && !seen.has(name)) {
    if (kept.has(name)) return name;
    seen.add(name);
    name = byName.get(name)?.parent ?? null;
  }
  return defaultBranch && kept.has(defaultBranch) && defaultBranch !== row.name ? defaultBranch : null;
}

function breakCycles(rows: GitBranchRow[], defaultBranch: string | null): GitBranchRow[] {
  const byName = new Map(rows.map((row) => [row.name, row]));
  for (const row of rows) {
    const path: string[] = [];
    let name: string | null = row.name;
    while (name && byName.has(name) && !path.includes(name)) {
      path.push(name);
      name = byName.get(name)!.parent;
    }
    if (name !== row.name) continue;
    const escape = defaultBranch && byName.has(defaultBranch) && !path.includes(defaultBranch) ? defaultBranch : null;
    const fixed = reparented(row, escape, defaultBranch);
    byName.set(row.name, fixed);
    rows[rows.indexOf(row)] = fixed;
  }
  return rows;
}

/** The rows of the task view: task branches and the bases they start from, re-parented onto each other. */
export function visibleBranches(
  tree: GitTreeSnapshot | null,
  tasks: readonly GitTask[],
  mode: "tasks" | "git" = "tasks",
): GitBranchRow[] {
  if (!tree) return [];
  if (mode === "git") return tree.branches;
  const rows = [...tree.branches, ...remoteOnlyRows(tree)];
  const names = new Set(rows.map((row) => row.name));
  const taskOfBranch = new Map<string, GitTask>();
  for (const task of tasks) {
    const own = trimmedOrNull(task.git_branch);
    if (own && names.has(own) && !taskOfBranch.has(own)) taskOfBranch.set(own, task);
  }
  for (const row of rows) {
    if (!isTaskBranchName(row.name) || taskOfBranch.has(row.name)) continue;
    const owner = tasks.find((task) => taskBelongsToBranch(task, row.name));
    if (owner) taskOfBranch.set(row.name, owner);
  }
  const kept = new Set(
    rows.filter((row) => isTaskBranchName(row.name) || taskOfBranch.has(row.name)).map((r) => r.name),
  );
  for (const task of tasks) {
    const base = trimmedOrNull(task.git_base_branch);
    if (base && names.has(base)) kept.add(base);
  }
  const defaultBranch = tree.defaultBranch;
  if (defaultBranch && names.has(defaultBranch)) kept.add(defaultBranch);
  if (names.has("main")) kept.add("main");
  if (kept.size === 0) return [];
  const byName = new Map(rows.map((row) => [row.name, row]));
  const placed = new Set<string>();
  const result: GitBranchRow[] = [];
  for (const row of rows) {
    if (!kept.has(row.name) || placed.has(row.name)) continue;
    placed.add(row.name);
    const start = trimmedOrNull(taskOfBranch.get(row.name)?.git_base_branch) ?? row.parent;
    result.push(reparented(row, keptParent(row, start, byName, kept, defaultBranch), defaultBranch));
  }
  return breakCycles(result, defaultBranch);
}

/** The branch the panel treats as the project's main line: the tree's default, else "main", when listed. */
export function panelDefaultBranch(tree: GitTreeSnapshot | null, rows: readonly GitBranchRow[]): string | null {
  const listed = (name: string | null | undefined) => !!name && rows.some((row) => row.name === name);
  if (listed(tree?.defaultBranch)) return tree!.defaultBranch;
  return listed("main") ? "main" : null;
}

export function branchGroup(
  row: GitBranchRow,
  linked: readonly GitTask[],
  runningIds: ReadonlySet<string>,
): BranchGroup {
  if (linked.some((task) => runningIds.has(task.id))) return "running";
  if (!row.merged && row.parent && (row.ahead > 0 || (row.dirty ?? 0) > 0)) return "ready";
  return "idle";
}

/** The row's title: the main project for the default branch, else its tasks, else its name. */
export function branchLabel(row: GitBranchRow, linked: readonly GitTask[], defaultBranch: string | null): string {
  if (isSameBranch(row.name, defaultBranch)) return translate("workspace.treeMain");
  if (linked.length > 0) return linked.map((task) => task.name).join(" · ");
  return row.name;
}

function countLabel(count: number, oneKey: string, manyKey: string): string {
  return translate("workspace.countLabel", { count, unit: translate(count === 1 ? oneKey : manyKey) });
}

export function branchStatusText(row: GitBranchRow, running: boolean): string {
  const parts: string[] = [];
  if (running) parts.push(translate("workspace.agentWorking"));
  else if (row.merged)
    parts.push(
      row.parent ? translate("workspace.alreadyMergedIn", { name: row.parent }) : translate("workspace.alreadyMerged"),
    );
  else if (row.ahead > 0) parts.push(countLabel(row.ahead, "workspace.changeReadyOne", "workspace.changesReadyMany"));
  else if ((row.dirty ?? 0) > 0)
    parts.push(countLabel(row.dirty ?? 0, "workspace.fileChangedOne", "workspace.filesChangedMany"));
  else if (!row.local) parts.push(translate("workspace.onlineNotOnComputer"));
  else parts.push(translate("workspace.noNews"));
  if (row.parent) parts.push(translate("workspace.startsFromParent", { name: row.parent }));
  return parts.join(" · ");
}

export function branchRemoteText(row: GitBranchRow): string {
  if (!row.local) return translate("workspace.onlineOnly");
  if (!row.upstream) return translate("workspace.notSavedOnline");
  const parts: string[] = [];
  if (row.aheadRemote > 0)
    parts.push(
      translate("workspace.unsavedPush", {
        label: countLabel(row.aheadRemote, "workspace.pushOne", "workspace.pushMany"),
      }),
    );
  if (row.behindRemote > 0)
    parts.push(
      translate(row.behindRemote === 1 ? "workspace.behindOneShort" : "workspace.behindManyShort", {
        count: row.behindRemote,
      }),
    );
  return parts.length > 0 ? parts.join(" · ") : translate("workspace.savedOnlineShort");
}

export function branchNeedsSync(row: GitBranchRow, hasRemote: boolean): boolean {
  if (!row.local || !row.sha) return false;
  if (row.upstream) return row.aheadRemote > 0 || row.behindRemote > 0;
  return hasRemote;
}

export function offersSaveOnline(row: GitBranchRow, defaultBranch: string | null): boolean {
  return (
    row.name === "main" ||
    !row.upstream ||
    row.aheadRemote > 0 ||
    !row.pushed ||
    !row.parent ||
    isSameBranch(row.name, defaultBranch)
  );
}

/** What the branch's changes are compared against, or null when there is nothing to compare with. */
export function compareBaseOfBranch(
  row: GitBranchRow,
  tasks: readonly GitTask[],
  defaultBranch: string | null,
): string | null {
  const first = tasks[0];
  const candidates = [
    trimmedOrNull(first?.git_base_branch),
    trimmedOrNull(row.parent),
    isSameBranch(defaultBranch, row.name) ? null : trimmedOrNull(defaultBranch),
    row.parent && row.baseCommit !== row.sha ? trimmedOrNull(row.baseCommit) : null,
    trimmedOrNull(first?.git_base_commit),
  ];
  return candidates.find((name) => name !== null && !isSameBranch(name, row.name)) ?? null;
}

/** The branch a merge from the panel goes into. */
export function branchParentName(row: GitBranchRow, defaultBranch: string | null): string | null {
  for (const name of [row.parent, defaultBranch]) {
    const text = trimmedOrNull(name);
    if (text && !isSameBranch(text, row.name) && text !== PREVIEW_BRANCH) return text;
  }
  return null;
}

export function canMergeRow(row: GitBranchRow, running: boolean): boolean {
  return !running && !row.merged && !!row.parent && (row.ahead > 0 || (row.dirty ?? 0) > 0);
}

/** How the branch stands against its upstream on origin. */
export function remoteSyncLabel(row: GitBranchRow): string {
  if (!row.upstream) return translate("workspace.remoteNotPushed");
  const { aheadRemote: ahead, behindRemote: behind } = row;
  if (ahead > 0 && behind > 0) return translate("workspace.remoteToPushBehind", { ahead, behind });
  if (ahead > 0) return translate("workspace.remoteToPush", { ahead });
  if (behind > 0) return translate("workspace.remotePushedBehind", { behind });
  return translate("workspace.remoteInStep");
}

/** A running task whose branch is not listed yet: it has none so far, or works on its base. */
export interface PendingRow {
  name: string;
  parent: string | null;
  pending: "branch" | "main";
  task: GitTask;
}

/** The running tasks no listed branch belongs to, each with the branch it is going to work on. */
export function tasksWithoutBranch(
  rows: readonly GitBranchRow[],
  tasks: readonly GitTask[],
  runningIds: ReadonlySet<string>,
  defaultBranch: string | null,
): PendingRow[] {
  return tasks
    .filter((task) => runningIds.has(task.id))
    .filter((task) => !rows.some((row) => taskBelongsToBranch(task, row.name)))
    .map((task) => {
      const proposed =
        trimmedOrNull(task.git_branch) ??
        (task.create_git_branch === false ? null : taskBranchName(task.id, task.name));
      return {
        name: proposed ?? `task:${task.id}`,
        parent: trimmedOrNull(task.git_base_branch) ?? defaultBranch,
        pending: proposed ? "branch" : "main",
        task,
      };
    });
}

/** The detail's sentence of a listed branch: where its work stands against the parent it merges into. */
export function branchDetailSentence(row: GitBranchRow, running: boolean, parent: string | null): string {
  const dirty = row.dirty ?? 0;
  if (running) return translate("workspace.stillWorking");
  if (row.merged) return translate("workspace.alreadyIn", { name: parent ?? translate("workspace.destBranch") });
  if (!row.local) return translate("workspace.onlyOnline");
  if (row.ahead > 0)
    return translate(row.ahead === 1 ? "workspace.oneReady" : "workspace.manyReady", {
      count: row.ahead,
      name: parent ?? translate("workspace.destBranch"),
    });
  if (dirty > 0) return translate(dirty === 1 ? "workspace.oneDirty" : "workspace.manyDirty", { count: dirty });
  return translate("workspace.noNewVs", { name: parent ?? translate("workspace.startBranch") });
}

/** The detail's sentence of a running task whose branch is not there yet. */
export function pendingDetailSentence(row: PendingRow): string {
  const base = row.parent ?? translate("workspace.destBranch");
  return translate(row.pending === "branch" ? "workspace.pendingBranch" : "workspace.pendingMain", { base });
}

/** A branch of someone's work, which may be discarded: none of the trial, main lines and the primary branch. */
export function isWorkBranch(row: GitBranchRow, primaryBranch: string | null): boolean {
  const name = row.name.trim();
  return name !== "" && ![PREVIEW_BRANCH, "main", "master"].includes(name) && !isSameBranch(name, primaryBranch);
}

export interface BranchNode {
  row: GitBranchRow;
  children: BranchNode[];
}

/** The rows as a tree by parent: each row placed once, a child never repeating a name of its own path. */
export function branchTree(rows: readonly GitBranchRow[]): BranchNode[] {
  const names = new Set(rows.map((row) => row.name));
  const hasListedParent = (row: GitBranchRow) => !!row.parent && row.parent !== row.name && names.has(row.parent);
  const childrenOf = new Map<string, GitBranchRow[]>();
  for (const row of rows.filter(hasListedParent))
    childrenOf.set(row.parent!, [...(childrenOf.get(row.parent!) ?? []), row]);
  const placed = new Set<string>();
  const build = (row: GitBranchRow, path: ReadonlySet<string>): BranchNode => {
    placed.add(row.name);
    const inner = new Set(path).add(row.name);
    const children = (childrenOf.get(row.name) ?? [])
      .filter((child) => !inner.has(child.name) && !placed.has(child.name))
      .map((child) => build(child, inner));
    return { row, children };
  };
  const roots = rows.filter((row) => !hasListedParent(row)).map((row) => build(row, new Set()));
  // Rows of a parent cycle have no root above them: each becomes one.
  for (const row of rows) if (!placed.has(row.name)) roots.push(build(row, new Set()));
  return roots;
}
