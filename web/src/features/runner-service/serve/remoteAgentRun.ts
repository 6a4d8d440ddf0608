// One remote agent run on this computer: the task run of this computer does
// the work; this module hands it the request, the remote-run context and
// the push of its branch, and sums the run up for the requester.
import { isTaskRunning, withTaskLock } from "@/features/agent-runtime";
import type { GitUser } from "@/features/git";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { AgentRunRequest } from "../requests/requestRows";
import { pushRemoteRunBranch, takePushOutcome } from "./remoteRunPush";

export interface RemoteRunInfo {
  requestId: string;
  requesterId: string;
  requesterName: string;
  /** The requester is another member: remote rules, container isolation, scanned push. */
  isolated: boolean;
}

export interface RemoteRunContext {
  accountId: string;
  userId: string;
  projectId: string;
  projectName: string;
  projectDescription: string | null;
  localPath: string;
  gitUser: GitUser;
  runnerId: string;
}

export type RemoteTaskRunOutcome = "done" | "failed" | "skipped" | "remote";

/** What the task run of this computer receives for a remote request. */
export interface RemoteTaskRunInput {
  context: RemoteRunContext & { remoteRun: RemoteRunInfo };
  task: Record<string, unknown> & { id: string; name: string; project_id: string };
  /** The request's instruction; empty means the run-now instruction. */
  message: string;
  agentId: string | null;
  /** Posted in the task's AI chat before the run starts. */
  notice: string;
  signal: AbortSignal;
  /** The run tells why it did not finish, so the requester reads the reason and not a generic text. */
  reportFailure: (reason: string) => void;
  /** To be called by the run's git finish with the branch it committed. */
  pushBranch: (
    folder: string,
    branch: string,
    services: {
      saveAgentComment: (text: string) => Promise<unknown>;
      postAssistantMessage: (text: string) => Promise<unknown>;
    },
  ) => Promise<void>;
}

export type RemoteTaskRun = (input: RemoteTaskRunInput) => Promise<RemoteTaskRunOutcome>;

let registeredTaskRun: RemoteTaskRun | null = null;

/** The task run this computer uses for remote requests; answers the unregistration. */
export function registerRemoteTaskRun(run: RemoteTaskRun): () => void {
  registeredTaskRun = run;
  return () => {
    if (registeredTaskRun === run) registeredTaskRun = null;
  };
}

export type RemoteRunResult = { outcome: RemoteTaskRunOutcome; summary: string | null; reason: string | null };

async function loadTask(taskId: string): Promise<RemoteTaskRunInput["task"] | null> {
  const { data, error } = await backendClient.from("tasks").select("*").eq("id", taskId).maybeSingle();
  if (error) throw new Error(error.message);
  return (data as RemoteTaskRunInput["task"] | null) ?? null;
}

export async function serveRemoteAgentRun(
  context: RemoteRunContext,
  request: AgentRunRequest,
  options: { requesterName: string; computerLabel: string; isolated?: boolean; signal: AbortSignal },
): Promise<RemoteRunResult> {
  const remoteRun: RemoteRunInfo = {
    requestId: request.id,
    requesterId: request.requested_by,
    requesterName: options.requesterName,
    isolated: options.isolated ?? request.requested_by !== context.userId,
  };
  const busy = () => isTaskRunning(context.projectId, request.task_id, request.id);
  const alreadyRunning = () => new Error(translate("runnerService.taskAlreadyRunning", { name: context.projectName }));
  if (busy()) throw alreadyRunning();
  const task = await loadTask(request.task_id);
  if (!task) throw new Error(translate("agentModels.remoteTaskMissing"));
  if (busy()) throw alreadyRunning();
  const run = registeredTaskRun;
  if (!run) throw new Error(translate("runnerService.noTaskRun"));
  let reason: string | null = null;
  const input: RemoteTaskRunInput = {
    context: { ...context, remoteRun },
    task,
    message: request.message,
    agentId: request.agent_id,
    notice: translate("agentModels.remoteNotice", {
      computer: options.computerLabel,
      requester: options.requesterName,
    }),
    signal: options.signal,
    reportFailure: (text) => {
      reason = text.trim() || reason;
    },
    pushBranch: (folder, branch, services) =>
      pushRemoteRunBranch(
        {
          requestId: request.id,
          isolated: remoteRun.isolated,
          projectName: context.projectName,
          taskId: task.id,
          baseBranch: typeof task.git_base_branch === "string" ? task.git_base_branch : null,
          ...services,
        },
        folder,
        branch,
      ),
  };
  const outcome = await withTaskLock(context.projectId, task.id, () => run(input));
  const push = takePushOutcome(request.id);
  // Work the requester cannot fetch is not done for them: a failed or refused push fails the run.
  return { outcome: push?.failed && outcome === "done" ? "failed" : outcome, summary: push?.message ?? null, reason };
}
