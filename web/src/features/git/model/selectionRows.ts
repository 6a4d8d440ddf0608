// What the start-branch picker shows of each branch: a state badge and two detail lines,
// and which branch a new task starts from when nobody chose one.
import { translate } from "@/platform/i18n/translator";
import type { GitBranchRow, GitTreeSnapshot } from "../api";
import { isSameBranch, taskBelongsToBranch } from "./branchNames";
import type { GitTask } from "./gitTask";
import { remoteSyncLabel } from "./workspaceRows";

export type BranchState = "running" | "current" | "open" | "merged" | "aligned";

export interface BranchStateBadge {
  state: BranchState;
  label: string;
  detail: string;
}

const BADGE_KEYS: Record<BranchState, string> = {
  running: "workspace.dotRunning",
  current: "workspace.dotCurrent",
  open: "workspace.dotOpen",
  merged: "workspace.dotMerged",
  aligned: "workspace.dotAligned",
};

function badgeState(row: GitBranchRow, linked: readonly GitTask[], runningIds: ReadonlySet<string>): BranchState {
  if (linked.some((task) => runningIds.has(task.id))) return "running";
  if (row.current) return "current";
  if (row.merged) return "merged";
  if (row.ahead > 0 || (row.dirty ?? 0) > 0) return "open";
  return "aligned";
}

export function branchStateBadge(
  row: GitBranchRow,
  linked: readonly GitTask[],
  runningIds: ReadonlySet<string>,
): BranchStateBadge {
  const state = badgeState(row, linked, runningIds);
  const key = state === "aligned" && !row.local ? "workspace.originOnlyLabel" : BADGE_KEYS[state];
  const detailKey = state === "aligned" && !row.local ? "workspace.originOnlyDetail" : `${BADGE_KEYS[state]}Detail`;
  return { state, label: translate(key), detail: translate(detailKey) };
}

export interface BranchDetailLines {
  /** The branch name, given only when the row's title shows its tasks instead. */
  branch: string | null;
  summary: string;
}

function stateWord(row: GitBranchRow): string {
  if (!row.local) return translate("workspace.originOnly");
  if (row.current) return translate("workspace.statusCurrent");
  if (row.merged) return translate("workspace.statusMerged");
  if (row.ahead > 0) return `+${row.ahead}`;
  return translate("workspace.statusAligned");
}

function parentLabel(parent: string, tasks: readonly GitTask[]): string {
  const owners = tasks.filter((task) => taskBelongsToBranch(task, parent));
  return owners.length > 0 ? owners.map((task) => task.name).join(" · ") : parent;
}

function parentPart(row: GitBranchRow, tasks: readonly GitTask[]): string | null {
  if (row.merged)
    return row.parent
      ? translate("workspace.alreadyInNamed", { name: parentLabel(row.parent, tasks) })
      : translate("workspace.alreadyMergedShort");
  return row.parent ? translate("workspace.startedFrom", { name: parentLabel(row.parent, tasks) }) : null;
}

export function branchDetailLines(
  row: GitBranchRow,
  linked: readonly GitTask[],
  tasks: readonly GitTask[],
): BranchDetailLines {
  const parts = [stateWord(row), remoteSyncLabel(row), parentPart(row, tasks)];
  return {
    branch: linked.length > 0 ? row.name : null,
    summary: parts.filter((part): part is string => !!part).join(" · "),
  };
}

/** The branch a new task starts from: the preferred one, else "main", else what the tree offers. */
export function defaultBaseBranch(
  tree: Pick<GitTreeSnapshot, "defaultBranch" | "current" | "branches"> | null,
  preferred?: string | null,
): string {
  const chosen = preferred?.trim();
  if (chosen) return chosen;
  const names = tree?.branches.map((row) => row.name) ?? [];
  if (names.includes("main")) return "main";
  return tree?.defaultBranch || tree?.current || names[0] || "main";
}

/**
 * What the start-branch picker holds before anyone chose: the tree's branch
 * of the default's name (as the tree spells it), else that name itself.
 */
export function startBranchChoice(
  tree: Pick<GitTreeSnapshot, "defaultBranch" | "current" | "branches"> | null,
  preferred?: string | null,
): string {
  const wanted = defaultBaseBranch(tree, preferred);
  return tree?.branches.find((row) => isSameBranch(row.name, wanted))?.name ?? wanted;
}
