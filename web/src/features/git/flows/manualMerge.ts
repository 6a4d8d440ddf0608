import { agentErrorMessage } from "@/features/agents";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import type { GitUser, MergeOutcome } from "../api";
import { isMergeConflictError, mergeConflictMessage } from "../model/conflicts";
import { taskColumn, type GitTask } from "../model/gitTask";
import { describeBranchTasks, tasksOnBranch } from "./branchTasks";
import { mergeGitBranches, settleConflictTasks, settleMergedTasks, toastMergeConflict } from "./merges";

export interface ManualMergeParams {
  cwd: string | null | undefined;
  branch: string;
  parent: string;
  tasks: readonly GitTask[];
  gitUser?: GitUser;
  accountId: string | null | undefined;
  projectId: string | null | undefined;
  /** The folder tree's default branch, used when the merge answer names none. */
  defaultBranch: string | null | undefined;
  runColumn?: string | null;
  runningTaskIds?: ReadonlySet<string>;
  /** Replaces the panel's tree with the one the merge answered. */
  onTree?: (tree: MergeOutcome) => void;
  /** Starts an agent on the task with the resolution instruction. */
  startResolution?: (task: GitTask, instruction: string) => Promise<unknown>;
}

function sideFailure(error: unknown): void {
  toast.error(agentErrorMessage(error, translate("workspace.mergeOkSideFail")));
}

function conflictTask(params: ManualMergeParams): GitTask | null {
  const onBranch = tasksOnBranch(params.branch, params.tasks);
  const run = params.runColumn?.trim().toLowerCase();
  return (
    onBranch.find((task) => run && taskColumn(task) === run) ??
    onBranch.find((task) => params.runningTaskIds?.has(task.id)) ??
    onBranch[0] ??
    null
  );
}

function offerResolution(params: ManualMergeParams, text: string): void {
  const task = conflictTask(params);
  if (!task || !params.projectId || !params.startResolution) {
    toast.error(text);
    return;
  }
  const start = async () => {
    if (!params.accountId) throw new Error(translate("workspace.loginToResolve"));
    if (!params.cwd?.trim()) throw new Error(translate("workspace.connectFolder"));
    return params.startResolution!(task, mergeConflictMessage(params.parent, params.branch));
  };
  toastMergeConflict(text, start);
}

/**
 * A merge the user confirmed in the folder's git panel. Once git has merged,
 * the merge stands: a failure to record or comment is shown on its own.
 * Answers whether the branches were merged.
 */
export async function mergeBranchFromPanel(params: ManualMergeParams): Promise<boolean> {
  const cwd = (params.cwd ?? "").trim();
  const labels = {
    source: describeBranchTasks(params.branch, params.tasks),
    target: describeBranchTasks(params.parent, params.tasks),
  };
  const settle = {
    accountId: params.accountId,
    projectId: params.projectId ?? "",
    tasks: params.tasks,
    source: params.branch,
    target: params.parent,
  };
  let outcome: MergeOutcome;
  try {
    outcome = await mergeGitBranches(cwd, params.branch, params.parent, {
      deleteSource: true,
      gitUser: params.gitUser,
    });
  } catch (error) {
    const text = agentErrorMessage(error, translate("workspace.mergeFailed", labels));
    if (!isMergeConflictError(error)) {
      toast.error(text);
      return false;
    }
    await settleConflictTasks(settle).catch(sideFailure);
    offerResolution(params, text);
    return false;
  }
  params.onTree?.(outcome);
  await settleMergedTasks({
    ...settle,
    mergeResult: outcome.mergeResult,
    defaultBranch: outcome.defaultBranch ?? params.defaultBranch,
  }).catch(sideFailure);
  toast.success(translate("workspace.mergedInto", labels));
  return true;
}
