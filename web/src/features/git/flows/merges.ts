import { agentErrorMessage } from "@/features/agents";
import {
  buildBoardColumnConfig,
  loadAccountColumns,
  moveTaskOnBoard,
  saveTaskComment,
  type BoardColumnConfig,
  type MoveOnBoardArgs,
} from "@/features/tasks";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { authorFields, gitMergeBranches, type GitMergeResult, type GitUser, type MergeOutcome } from "../api";
import { isSameBranch, normalizeBranchName } from "../model/branchNames";
import { conflictComment } from "../model/conflicts";
import type { GitTask } from "../model/gitTask";
import { describeBranchTasks, findTasksOnBranch, uniqueTasksOnBranch } from "./branchTasks";
import { folderProjectIds, loadChangelogBranch, loadChangelogTasks, signedInUserId } from "./folderProjects";
import { requireMergeAllowed } from "./mergePermission";
import { recordTaskGitMerge, type TaskGitMerge } from "./taskGitRecords";

export interface MergeOptions {
  deleteSource?: boolean;
  pushTarget?: boolean;
  isolated?: boolean;
  columnMerge?: unknown;
  expectedHeads?: unknown;
  gitUser?: GitUser;
}

/** The commit a plan delivered for merging source into target on this folder, or null. */
export async function loadMergeSourceHead(cwd: string, source: string, target: string): Promise<string | null> {
  const userId = await signedInUserId();
  if (!userId) throw new Error(translate("merge.authRequired"));
  const projectIds = folderProjectIds(cwd, userId);
  if (projectIds.length === 0) throw new Error(translate("merge.projectUnavailable"));
  const heads = new Set<string>();
  for (const projectId of projectIds) {
    const head = await callOfficeRpc<unknown>("project_merge_source_head", {
      p_project_id: projectId,
      p_source: source,
      p_target: target,
    });
    if (typeof head === "string" && head.trim()) heads.add(head.trim());
  }
  if (heads.size > 1) throw new Error(translate("merge.deliveryHeadsDiffer"));
  return heads.size === 1 ? [...heads][0] : null;
}

/** Merges source into target on the folder, with the guards the folder's plans and changelog ask for. */
export async function mergeGitBranches(
  cwd: string,
  source: string,
  target: string,
  options: MergeOptions = {},
): Promise<MergeOutcome> {
  await requireMergeAllowed(cwd, target);
  const head = await loadMergeSourceHead(cwd, source, target);
  const changelogBranch = await loadChangelogBranch(cwd);
  const changelogTasks = changelogBranch && isSameBranch(target, changelogBranch) ? await loadChangelogTasks(cwd) : [];
  const columnMerge = options.columnMerge ?? null;
  const outcome = await gitMergeBranches({
    cwd,
    source,
    target,
    expectedHeads: head ? { source: head, verifyDeliveryTree: true } : (options.expectedHeads ?? null),
    changelogTasks,
    deleteSource: options.deleteSource === true && (!head || columnMerge !== null),
    pushTarget: options.pushTarget === true,
    columnMerge,
    ...authorFields(options.gitUser),
    changelogBranch,
    isolated: options.isolated === true,
  });
  for (const warning of outcome.operationWarnings ?? []) toast.warning(warning);
  return outcome;
}

export interface SettleParams {
  accountId: string | null | undefined;
  projectId: string;
  tasks: readonly GitTask[];
  source: string;
  target: string;
  map?: BoardColumnConfig | null;
  lookupTasks?: (branch: string) => Promise<GitTask[]>;
  persistMove?: (args: MoveOnBoardArgs) => Promise<unknown>;
  saveComment?: (scope: { accountId: string; projectId: string; taskId: string }, content: string) => Promise<unknown>;
}

export interface SettleMergedParams extends SettleParams {
  mergeResult: GitMergeResult;
  defaultBranch: string | null | undefined;
  skipMove?: boolean;
  finalize?: boolean;
  recordMerge?: (merge: TaskGitMerge) => Promise<void>;
}

export interface Settlement {
  commented: number;
  moved: number;
}

async function sourceTasks(params: SettleParams): Promise<GitTask[]> {
  const given = uniqueTasksOnBranch(params.tasks, params.source);
  if (given.length > 0) return given;
  const branch = normalizeBranchName(params.source);
  try {
    const found = params.lookupTasks
      ? await params.lookupTasks(branch)
      : await findTasksOnBranch(params.projectId, branch);
    return found.filter((task, index) => found.findIndex((other) => other.id === task.id) === index);
  } catch {
    return [];
  }
}

async function columnConfig(params: SettleParams, accountId: string): Promise<BoardColumnConfig> {
  return params.map ?? buildBoardColumnConfig(await loadAccountColumns(accountId));
}

function isPrimaryBranch(branch: string, defaultBranch: string | null | undefined): boolean {
  const name = normalizeBranchName(branch);
  if (!name) return false;
  if (isSameBranch(name, defaultBranch)) return true;
  return name === "main" || name === "master";
}

async function commentQuietly(
  params: SettleParams,
  scope: { accountId: string; projectId: string; taskId: string },
  content: string,
) {
  try {
    await (params.saveComment ?? saveTaskComment)(scope, content);
    return 1;
  } catch {
    return 0;
  }
}

function mergeComment(params: SettleMergedParams, found: readonly GitTask[]): string {
  if (!params.source) return translate("merge.mergedOnto", { target: params.target });
  const everyTask = [...params.tasks, ...found];
  return [
    translate("merge.commentTitle"),
    describeBranchTasks(params.source, everyTask, true),
    "↓",
    describeBranchTasks(params.target, everyTask, true),
  ].join("\n");
}

/** After a merge: records it on the source's tasks, moves them to done on a primary branch, comments. */
export async function settleMergedTasks(params: SettleMergedParams): Promise<Settlement> {
  const accountId = params.accountId;
  if (!accountId) return { commented: 0, moved: 0 };
  const tasks = await sourceTasks(params);
  if (tasks.length === 0) return { commented: 0, moved: 0 };
  const done =
    !params.skipMove && isPrimaryBranch(params.target, params.defaultBranch)
      ? (await columnConfig(params, accountId)).done
      : null;
  const comment = mergeComment(params, tasks);
  const settlement = { commented: 0, moved: 0 };
  for (const task of tasks) {
    const projectId = task.project_id ?? params.projectId;
    if (!projectId) continue;
    if (task.git_branch && isSameBranch(task.git_branch, params.source)) {
      await (params.recordMerge ?? recordTaskGitMerge)({
        accountId,
        taskId: task.id,
        branch: task.git_branch,
        headCommit: task.git_head_commit ?? null,
        mergeResult: params.mergeResult,
        finalize: params.finalize !== false,
      });
    }
    if (done) {
      const move = { accountId, projectId, taskId: task.id, toColumn: done, sortOrder: 0, siblingIds: null };
      await (params.persistMove ?? moveTaskOnBoard)(move);
      settlement.moved += 1;
    }
    settlement.commented += await commentQuietly(params, { accountId, projectId, taskId: task.id }, comment);
  }
  return settlement;
}

/** After a conflict: the source's tasks go to the error column with the conflict comment. */
export async function settleConflictTasks(params: SettleParams): Promise<Settlement> {
  const accountId = params.accountId;
  if (!accountId) return { commented: 0, moved: 0 };
  const tasks = await sourceTasks(params);
  if (tasks.length === 0) return { commented: 0, moved: 0 };
  const errorColumn = (await columnConfig(params, accountId)).error;
  const settlement = { commented: 0, moved: 0 };
  for (const task of tasks) {
    const projectId = task.project_id ?? params.projectId;
    if (!projectId) continue;
    if (errorColumn) {
      const move = { accountId, projectId, taskId: task.id, toColumn: errorColumn, sortOrder: 0, siblingIds: null };
      await (params.persistMove ?? moveTaskOnBoard)(move);
      settlement.moved += 1;
    }
    settlement.commented += await commentQuietly(
      params,
      { accountId, projectId, taskId: task.id },
      conflictComment(params.target),
    );
  }
  return settlement;
}

export const MERGE_CONFLICT_TOAST_MS = 20_000;

/** A conflict notice whose action hands the conflict to an agent. */
export function toastMergeConflict(text: string, start: () => Promise<unknown>): void {
  toast.error(text, {
    duration: MERGE_CONFLICT_TOAST_MS,
    action: {
      label: translate("workspace.resolveConflicts"),
      onClick: () => {
        start().catch((error: unknown) =>
          toast.error(agentErrorMessage(error, translate("workspace.mergeConflictStartFailed"))),
        );
      },
    },
  });
}
