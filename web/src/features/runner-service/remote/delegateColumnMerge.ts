// A column merge this page cannot do itself (a browser, or the work lies
// on another computer) goes to a desktop runner that has the project: the
// one that last worked on the task when it is online, else one of the
// user's own, else one of a teammate who granted the user.
import {
  decodeDesktopMergeMessage,
  isSameBranch,
  toastMergeConflict,
  type DelegatedMergeRequest,
  type MergeJobResult,
} from "@/features/git";
import {
  hasRunnerPicker,
  loadDesktopRunners,
  loadRunGrantOwners,
  loadRunnerLabels,
  loadTaskDesktopRunner,
  mayUseRunnerOf,
  pickRunnerOrModel,
  runnerDisplayLabel,
  type DesktopRunnerEntry,
} from "@/features/runners";
import { moveTaskOnBoard } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { requestDesktopMerge } from "../requests/requestCalls";
import { watchRequestRow, type RequestChange } from "../requests/watchRequest";

export const MERGE_POLL_MS = 2_000;

export function watchDesktopMerge(requestId: string, onChange: (change: RequestChange) => void): () => void {
  return watchRequestRow(
    {
      table: "desktop_merge_requests",
      channel: "desktop-merge:",
      requestId,
      pollMs: MERGE_POLL_MS,
      failStaleRpc: "fail_stale_desktop_merge_request",
      repeatRunning: true,
    },
    onChange,
  );
}

function waitForMerge(requestId: string): Promise<RequestChange> {
  return new Promise((resolve) => {
    watchDesktopMerge(requestId, (change) => {
      if (change.status === "done" || change.status === "failed" || change.status === "cancelled") resolve(change);
    });
  });
}

function failed(message: string): MergeJobResult {
  toast.error(message);
  return { outcome: "failed", message };
}

async function candidates(accountId: string, projectId: string, userId: string): Promise<DesktopRunnerEntry[]> {
  const granted = await loadRunGrantOwners(userId);
  const runners = await loadDesktopRunners({ accountId, includeOwnUserId: userId, grantedOwnerIds: granted });
  return runners.filter(
    (runner) => runner.project_ids.includes(projectId) && mayUseRunnerOf(runner.user_id, userId, granted),
  );
}

/** How a runner is named to the user: told apart from the others of the list. */
function labelOf(runner: DesktopRunnerEntry, runners: readonly DesktopRunnerEntry[]): string {
  return runnerDisplayLabel({ ...runner, owner_name: null }, runners);
}

type Choice = { kind: "runner"; runner: DesktopRunnerEntry } | { kind: "none" } | { kind: "cancelled" };

/**
 * The computer that merges: among the user's own (else all of them) the only
 * one; with several the user picks, unless no picker is mounted, when the
 * first is taken.
 */
async function chooseRunner(runners: DesktopRunnerEntry[], userId: string): Promise<Choice> {
  const own = runners.filter((runner) => runner.user_id === userId);
  const offered = own.length > 0 ? own : runners;
  if (offered.length === 0) return { kind: "none" };
  if (offered.length === 1 || !hasRunnerPicker()) return { kind: "runner", runner: offered[0] };
  const answer = await pickRunnerOrModel({
    agent: null,
    initial: null,
    reason: "no-runtime",
    catalog: { providers: [], available: false },
    provider: null,
    runners: offered.map((runner) => ({
      id: runner.id,
      label: labelOf(runner, offered),
      platform: runner.platform,
      ownerName: runner.user_id === userId ? translate("agentModels.yourComputer") : runner.owner_name,
    })),
  });
  if (answer?.kind !== "runner") return { kind: "cancelled" };
  const picked = offered.find((runner) => runner.id === answer.runner.id);
  return picked ? { kind: "runner", runner: picked } : { kind: "none" };
}

/** The delegated road of a column merge: a merge request to a runner, waited on until it settles. */
export async function delegateColumnMerge(request: DelegatedMergeRequest): Promise<MergeJobResult> {
  const accountId = request.accountId.trim();
  const projectId = (request.projectId || request.task.project_id || "").trim();
  const { data } = await backendClient.auth.getSession();
  const userId = data.session?.user.id ?? "";
  if (!accountId || !projectId || !userId) return failed(translate("runnerService.noComputerForProject"));
  let runners: DesktopRunnerEntry[];
  try {
    runners = await candidates(accountId, projectId, userId);
  } catch (failure) {
    return failed(failure instanceof Error ? failure.message : translate("runnerService.noComputerForProject"));
  }
  const pinned = await loadTaskDesktopRunner(request.task.id);
  const pinnedRunner = pinned ? runners.find((entry) => entry.id === pinned) : undefined;
  if (pinned && !pinnedRunner) {
    // The computer that holds the task's work is named, offline as it is.
    const labels = await loadRunnerLabels([pinned]).catch(() => new Map<string, string>());
    const name = labels.get(pinned) || translate("runnerService.thatComputer");
    const message = translate("runnerService.runnerOfflineBlocked", { name });
    const errorColumn = request.columns.error;
    if (!errorColumn) return failed(message);
    try {
      await moveTaskOnBoard({
        accountId,
        projectId,
        taskId: request.task.id,
        toColumn: errorColumn,
        sortOrder: 0,
        siblingIds: null,
      });
    } catch (failure) {
      return failed(failure instanceof Error ? failure.message : message);
    }
    toast.error(message);
    return { outcome: "blocked", message };
  }
  const choice: Choice = pinnedRunner ? { kind: "runner", runner: pinnedRunner } : await chooseRunner(runners, userId);
  if (choice.kind === "cancelled") return { outcome: "reverted", message: null };
  if (choice.kind === "none") return failed(translate("runnerService.noComputerForProject"));
  const { runner } = choice;
  const name = labelOf(runner, runners);
  const toastId = toast.loading(translate("runnerService.mergingOnComputer", { name }));
  try {
    const requestId = await requestDesktopMerge({
      runnerId: runner.id,
      taskId: request.task.id,
      column: request.column,
      settings: request.settings,
    });
    const change = await waitForMerge(requestId);
    toast.dismiss(toastId);
    if (change.status === "done") {
      if (change.message) toast.success(change.message);
      return { outcome: "merged", message: change.message };
    }
    const decoded = decodeDesktopMergeMessage(change.message ?? "");
    const text = decoded.text || translate("runnerService.mergeFailedOnComputer", { name });
    const conflict = decoded.conflict;
    const resolvable = conflict && request.onConflict && isSameBranch(conflict.target, request.task.git_base_branch);
    const resolveConflict = resolvable ? () => request.onConflict!(conflict) : null;
    if (resolveConflict) toastMergeConflict(text, resolveConflict);
    else toast.error(text);
    return { outcome: "failed", message: text, resolveConflict };
  } catch (failure) {
    toast.dismiss(toastId);
    const text = failure instanceof Error ? failure.message.trim() : "";
    return failed(text || translate("runnerService.mergeFailedOnComputer", { name }));
  }
}
