import { agentErrorMessage } from "@/features/agents";
import { normalizeColumnKey, type BoardColumnConfig } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { askChoice } from "@/ui/confirm";
import { loadGitTreeSnapshot, type GitTreeSnapshot, type GitUser } from "../api";
import { findTaskTreeBranch, isSameBranch, normalizeBranchName, taskBranchName } from "../model/branchNames";
import { isMergeConflictError } from "../model/conflicts";
import type { MergeConflictRef } from "../model/desktopMergeMessage";
import { trimmedOrNull, type GitTask } from "../model/gitTask";
import { isTaskMerging, markTaskMerged, setTaskMerging } from "../model/mergedMarks";
import { describeBranchTasks, tasksOnBranch } from "./branchTasks";
import { mergeGitBranches, settleConflictTasks, settleMergedTasks, toastMergeConflict } from "./merges";
import { enqueueMerge, type MergeJobResult, type MergeOutcomeStatus } from "./mergeQueue";

/** The pause before the column question, so the card has landed where it was dropped. */
export const COLUMN_MERGE_QUESTION_DELAY_MS = 500;

export interface ColumnMergeTarget {
  cwd: string | null | undefined;
  projectId: string;
  accountId: string | null | undefined;
  projectGitEnabled: boolean;
  tasks: readonly GitTask[];
  gitUser?: GitUser;
  pushTarget?: boolean;
  isolated?: boolean;
}

export interface MergeTaskResult {
  outcome: "merged" | "skipped" | "failed";
  message: string;
  conflict: MergeConflictRef | null;
}

function mergeFailedText(error: unknown, source: string, target: string): string {
  return agentErrorMessage(error, translate("workspace.mergeFailed", { source, target }));
}

function sourceBranch(task: GitTask, tree: GitTreeSnapshot): string {
  const found = findTaskTreeBranch(task, tree);
  if (found) return normalizeBranchName(found.name);
  return trimmedOrNull(task.git_head_commit) ? normalizeBranchName(task.git_branch) : "";
}

function targetBranch(task: GitTask, tree: GitTreeSnapshot, columnTarget: string | null): string {
  const treeBranch = findTaskTreeBranch(task, tree);
  const candidates = [columnTarget, task.git_base_branch, treeBranch?.parent, tree.defaultBranch];
  return candidates.map((name) => normalizeBranchName(name)).find(Boolean) ?? "";
}

/**
 * Merges a task's branch for a merge column. Also run by the desktop runner
 * for a teammate's request, so it decides everything from the task itself.
 */
export async function mergeTaskForColumn(
  task: GitTask,
  settings: { targetBranch: string | null; deleteSource: boolean },
  where: ColumnMergeTarget & { cwd: string },
): Promise<MergeTaskResult> {
  if (!where.projectGitEnabled) return { outcome: "skipped", message: "", conflict: null };
  let tree: GitTreeSnapshot;
  try {
    tree = await loadGitTreeSnapshot(where.cwd, { fetchRemote: true });
  } catch (error) {
    return { outcome: "failed", message: mergeFailedText(error, task.name, ""), conflict: null };
  }
  const source = sourceBranch(task, tree);
  const target = targetBranch(task, tree, settings.targetBranch);
  if (!source || !target || isSameBranch(source, target)) {
    return { outcome: "failed", message: translate("workspace.noCompare"), conflict: null };
  }
  const labels = { source: describeBranchTasks(source, where.tasks), target: describeBranchTasks(target, where.tasks) };
  let outcome;
  try {
    outcome = await mergeGitBranches(where.cwd, source, target, {
      deleteSource: settings.deleteSource,
      columnMerge: { sourceCommit: trimmedOrNull(task.git_head_commit) },
      pushTarget: where.pushTarget === true,
      isolated: where.isolated === true,
      gitUser: where.gitUser,
    });
  } catch (error) {
    const message = mergeFailedText(error, labels.source, labels.target);
    if (!isMergeConflictError(error)) return { outcome: "failed", message, conflict: null };
    await settleConflictTasks({
      accountId: where.accountId,
      projectId: where.projectId,
      tasks: where.tasks,
      source,
      target,
    }).catch((failure: unknown) => toast.error(agentErrorMessage(failure, translate("workspace.mergeOkSideFail"))));
    return { outcome: "failed", message, conflict: { source, target } };
  }
  try {
    await settleMergedTasks({
      accountId: where.accountId,
      projectId: where.projectId,
      tasks: where.tasks,
      source,
      target,
      mergeResult: outcome.mergeResult,
      defaultBranch: outcome.defaultBranch ?? tree.defaultBranch,
      skipMove: true,
      finalize: settings.deleteSource,
    });
  } catch (failure) {
    // git merged, but the task does not say so: the card stays where it was
    // and the person reads why, instead of a done column the backend denies.
    return { outcome: "failed", message: mergeFailedText(failure, labels.source, labels.target), conflict: null };
  }
  return { outcome: "merged", message: translate("workspace.mergedInto", labels), conflict: null };
}

export interface ColumnMergeParams extends ColumnMergeTarget {
  task: GitTask;
  fromColumn: string | null;
  toColumn: string;
  map: BoardColumnConfig;
  conventionsEnabled?: boolean;
  /** Starts an agent on the conflict; without it no resolve action is offered. */
  onConflict?: (conflict: MergeConflictRef) => Promise<unknown>;
}

/** A move into a column, other than the one the task is in, whose entry merges. */
export function isMergeMove(fromColumn: string | null, toColumn: string, columns: BoardColumnConfig): boolean {
  const to = normalizeColumnKey(toColumn);
  return to !== "" && to !== normalizeColumnKey(fromColumn) && columns.actionByKey[to] === "merge";
}

/** A column merge handed to a desktop runner, for a page that cannot merge itself. */
export interface DelegatedMergeRequest {
  task: GitTask;
  accountId: string;
  projectId: string;
  column: string;
  columns: BoardColumnConfig;
  settings: { targetBranch: string | null; deleteSource: boolean };
  onConflict?: (conflict: MergeConflictRef) => Promise<unknown>;
}

export type DelegatedMergeRoad = (request: DelegatedMergeRequest) => Promise<MergeJobResult>;

// The runner service supplies the road; git knows nothing of runners.
let delegatedMergeRoad: DelegatedMergeRoad | null = null;

export function setDelegatedMergeRoad(road: DelegatedMergeRoad | null): void {
  delegatedMergeRoad = road;
}

async function delegatedMerge(
  params: ColumnMergeParams,
  settings: { targetBranch: string | null; deleteSource: boolean },
): Promise<MergeJobResult> {
  if (!delegatedMergeRoad) {
    const message = translate("workspace.delegatedMergeUnavailable");
    toast.error(message);
    return { outcome: "failed", message };
  }
  const result = await delegatedMergeRoad({
    task: params.task,
    accountId: params.accountId ?? "",
    projectId: params.projectId,
    column: params.toColumn,
    columns: params.map,
    settings,
    onConflict: params.onConflict,
  });
  // The road shows its own outcome, failures and conflicts included.
  if (result.outcome === "merged" && settings.deleteSource) markTaskMerged(params.task.id);
  return result;
}

/** The merge of a confirmed column move, as the queue runs it. */
export async function columnMergeRunner(
  params: ColumnMergeParams,
  settings: { targetBranch: string | null; deleteSource: boolean },
): Promise<MergeJobResult> {
  if (!isDesktopApp()) return delegatedMerge(params, settings);
  const cwd = trimmedOrNull(params.cwd);
  if (!cwd) {
    const message = translate("projects.localPathRequired");
    toast.error(message);
    return { outcome: "failed", message };
  }
  const result = await mergeTaskForColumn(params.task, settings, { ...params, cwd });
  const conflict = result.conflict;
  const resolvable = conflict && params.onConflict && isSameBranch(conflict.target, params.task.git_base_branch);
  const resolveConflict = resolvable ? () => params.onConflict!(conflict) : null;
  if (result.outcome === "skipped" && result.message) toast.info(result.message);
  if (result.outcome === "merged") {
    if (settings.deleteSource) markTaskMerged(params.task.id);
    toast.success(result.message);
  }
  if (result.outcome === "failed") {
    if (resolveConflict) toastMergeConflict(result.message, resolveConflict);
    else toast.error(result.message);
  }
  return { outcome: result.outcome, message: result.message, resolveConflict };
}

function alreadyMerged(task: GitTask, target: string): boolean {
  const head = trimmedOrNull(task.git_head_commit);
  return (
    trimmedOrNull(task.git_merged_at) !== null &&
    head !== null &&
    head === trimmedOrNull(task.git_merged_source_commit) &&
    isSameBranch(target, task.git_merged_target_branch)
  );
}

function hasWork(task: GitTask): boolean {
  if (trimmedOrNull(task.git_branch) && trimmedOrNull(task.git_head_commit)) return true;
  const changedFiles = Array.isArray(task.git_changed_files)
    ? task.git_changed_files.length
    : Number(task.git_changed_files);
  return Number(task.agent_run_ms ?? 0) > 0 && changedFiles > 0;
}

async function moveAllowed(params: ColumnMergeParams): Promise<boolean> {
  if (normalizeColumnKey(params.fromColumn) === normalizeColumnKey(params.toColumn)) return true;
  try {
    await callOfficeRpc("check_project_column_permission", {
      p_project_id: params.projectId,
      p_column: params.toColumn,
    });
    return true;
  } catch {
    toast.error(translate("workspace.columnMoveRefused"));
    return false;
  }
}

function pause(milliseconds: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

function askColumnMerge(params: ColumnMergeParams, target: string, deleteSource: boolean) {
  const source =
    trimmedOrNull(params.task.git_branch) ??
    taskBranchName(params.task.id, params.task.name, params.conventionsEnabled);
  const endpoint = (branch: string) => ({
    branch,
    tasks: tasksOnBranch(branch, params.tasks).map((task) => ({
      id: task.id,
      label: typeof task.task_number === "number" ? `#${task.task_number}` : task.id,
      title: task.name,
    })),
  });
  const ownLabel =
    tasksOnBranch(source, params.tasks).length > 0 ? describeBranchTasks(source, params.tasks, true) : params.task.name;
  const text = translate(deleteSource ? "account.columnActionConfirm" : "account.columnActionConfirmKeep", {
    name: ownLabel,
    parent: target ? describeBranchTasks(target, params.tasks, true) : translate("workspace.destBranch"),
  });
  return askChoice(text, {
    title: translate("account.columnActionConfirmTitle"),
    confirmLabel: translate("workspace.yesMerge"),
    cancelLabel: translate("account.columnActionMove"),
    dismissLabel: translate("confirm.cancel"),
    destructive: false,
    merge: { source: endpoint(source), target: endpoint(target || translate("workspace.destBranch")) },
  });
}

/** What a board move into a column does about git, before the move is kept. */
export async function runColumnMerge(params: ColumnMergeParams): Promise<MergeOutcomeStatus> {
  const { task } = params;
  if (task.classification === "temporary") return "skipped";
  if (isTaskMerging(task.id) || !(await moveAllowed(params))) return "reverted";
  if (!isMergeMove(params.fromColumn, params.toColumn, params.map)) return "skipped";
  const settings = params.map.mergeByKey[normalizeColumnKey(params.toColumn)];
  if (!settings) return "failed";
  const target = trimmedOrNull(settings.targetBranch) ?? trimmedOrNull(task.git_base_branch) ?? "";
  if (settings.deleteSource && alreadyMerged(task, target)) return "skipped";
  if (!params.projectGitEnabled || !hasWork(task)) return "skipped";
  await pause(COLUMN_MERGE_QUESTION_DELAY_MS);
  const answer = await askColumnMerge(params, target, settings.deleteSource);
  if (answer === "dismiss") return "reverted";
  if (answer === "cancel") return "skipped";
  if (isTaskMerging(task.id)) return "reverted";
  setTaskMerging(task.id, true);
  try {
    const entry = {
      taskId: task.id,
      taskName: task.name,
      accountId: params.accountId ?? "",
      projectId: params.projectId,
    };
    return (await enqueueMerge(entry, () => columnMergeRunner(params, settings))).outcome;
  } finally {
    setTaskMerging(task.id, false);
  }
}

/** Whether the board may keep a move: not when the merge undid it, failed or was blocked. */
export async function columnMoveAllowed(params: ColumnMergeParams): Promise<boolean> {
  const outcome = await runColumnMerge(params);
  return outcome !== "reverted" && outcome !== "failed" && outcome !== "blocked";
}
