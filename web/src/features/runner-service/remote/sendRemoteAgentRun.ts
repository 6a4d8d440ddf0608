// The requester's side of a remote agent run: create the request, follow
// it in one toast until it settles, and bring the pushed branch home.
import { syncReportedPushedBranch } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { emitTasksChanged } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { requestAgentRun } from "../requests/requestCalls";
import { watchRequestRow, type RequestChange } from "../requests/watchRequest";

export const AGENT_RUN_POLL_MS = 10_000;
const SUMMARY_TOAST_MS = 12_000;

export function watchAgentRunRequest(requestId: string, onChange: (change: RequestChange) => void): () => void {
  return watchRequestRow(
    {
      table: "agent_run_requests",
      channel: "agent-run-request:",
      requestId,
      pollMs: AGENT_RUN_POLL_MS,
      failStaleRpc: "fail_stale_agent_run_request",
    },
    onChange,
  );
}

export interface RemoteRunTarget {
  id: string;
  label: string;
  ownerName?: string | null;
}

export interface RemoteRunRequesterContext {
  userId: string;
  projectId: string;
  projectGitEnabled: boolean;
  localPath?: string | null;
}

/** Settles with the request's final change, for callers that wait on it. */
export type RemoteRunSettled = (change: RequestChange & { branch: string | null }) => void;

function runnerName(runner: RemoteRunTarget): string {
  const owner = runner.ownerName?.trim();
  return owner ? `${runner.label} · ${owner}` : runner.label;
}

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message.trim() : "";
}

async function bringBranchHome(context: RemoteRunRequesterContext, taskId: string, summary: string) {
  if (!context.projectGitEnabled) return null;
  const folder =
    context.localPath?.trim() || readPersistedSetting(projectLocalPaths, context.userId)[context.projectId]?.trim();
  if (!folder) return null;
  return syncReportedPushedBranch(summary, folder, taskId);
}

/**
 * Sends a task to another computer and follows it; answers whether the
 * request was created. `onSettled` hears the final status.
 */
export async function sendRemoteAgentRun(
  context: RemoteRunRequesterContext,
  task: { id: string; name: string },
  message: string,
  runner: RemoteRunTarget,
  agentId: string | null,
  onSettled?: RemoteRunSettled,
): Promise<boolean> {
  const name = runnerName(runner);
  const texts = { name, task: task.name };
  const toastId = toast.loading(translate("agentModels.remoteSending", { name }));
  let requestId: string;
  try {
    requestId = await requestAgentRun({ runnerId: runner.id, taskId: task.id, agentId, message });
  } catch (failure) {
    toast.error(failureText(failure) || translate("agentModels.remoteFailed", texts), { id: toastId });
    return false;
  }
  watchAgentRunRequest(requestId, (change) => {
    if (change.status === "running") {
      toast.loading(translate("agentModels.remoteRunning", texts), { id: toastId });
      return;
    }
    if (change.status === "cancelled") {
      toast.dismiss(toastId);
      onSettled?.({ ...change, branch: null });
      return;
    }
    emitTasksChanged(context.projectId);
    if (change.status !== "done") {
      toast.error(change.message || translate("agentModels.remoteFailed", texts), { id: toastId });
      onSettled?.({ ...change, branch: null });
      return;
    }
    const summary = change.message ?? "";
    toast.success(translate("agentModels.remoteDone", texts), {
      id: toastId,
      description: summary || undefined,
      duration: summary ? SUMMARY_TOAST_MS : undefined,
    });
    void bringBranchHome(context, task.id, summary)
      .catch(() => null)
      .then((branch) => onSettled?.({ ...change, branch: branch ?? null }));
  });
  return true;
}
