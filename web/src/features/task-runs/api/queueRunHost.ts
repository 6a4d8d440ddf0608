import { useEffect } from "react";
import { agentRuntime } from "@/features/agent-runtime";
import {
  pushRemoteRunBranch,
  registerQueueRunHandler,
  registerRemoteTaskRun,
  takePushOutcome,
  watchAgentRunRequest,
  type QueueRunHandler,
} from "@/features/runner-service";
import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { startProjectQueue } from "../model/projectQueue";
import { parseDesktopQueueRun, serveDesktopQueueRun, type QueueProject } from "../model/queueRunServe";
import type { RunOutcome, RunTaskRecord, TaskRunContext, TaskRunDeps } from "../model/taskRun";
import { EXECUTION_HEARTBEAT_MS, settleDesktopQueueRun } from "./runBackend";
import { remoteTaskRun } from "./remoteTaskRun";
import { abortTaskRun, interruptProjectQueue, taskRunDeps, workInWorktree, type RemoteWork } from "./runServices";
import { useStopRunsOnColumnLeave } from "./columnLeave";

async function rpc<T>(name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await backendClient.rpc(name, args);
  if (error) throw new Error(error.message);
  return data as T;
}

async function loadQueueProjects(ids: string[]): Promise<QueueProject[]> {
  return dataOrThrow(
    await backendClient
      .from("projects")
      .select("id, name, description, git_primary_branch")
      .in("id", ids)
      .returns<QueueProject[]>(),
  );
}

/**
 * One task of a queue run, claimed as its own agent run request so that the
 * requester can follow and cancel it: a cancel aborts the local run, and
 * the request is settled with the run's outcome unless it was cancelled.
 */
export async function runClaimedQueueTask(
  context: TaskRunContext,
  task: RunTaskRecord,
  work: (requestId: string) => Promise<RunOutcome>,
): Promise<RunOutcome> {
  const claimed = await rpc<{ id?: unknown } | null>("claim_desktop_queue_task", {
    p_queue_run_id: context.desktopQueueRunId,
    p_task_id: task.id,
  });
  const requestId = typeof claimed?.id === "string" ? claimed.id : "";
  if (!requestId) throw new Error(translate("taskRuns.remoteTaskFailed"));
  let cancelled = false;
  const stopWatch = watchAgentRunRequest(requestId, (change) => {
    if (change.status === "cancelled" || change.status === "failed") {
      cancelled = true;
      void abortTaskRun(context.projectId, task.id);
    }
  });
  const keepAlive = setInterval(() => {
    rpc("touch_agent_run_request", { p_request_id: requestId }).catch(() => undefined);
  }, EXECUTION_HEARTBEAT_MS);
  const settle = (status: "completed" | "failed", message: string | null) =>
    rpc("settle_agent_run_request", { p_request_id: requestId, p_status: status, p_message: message });
  try {
    const worked = await work(requestId);
    // The requester reads how the branch left this computer; work that could not be pushed is not done for them.
    const push = takePushOutcome(requestId);
    const outcome: RunOutcome = push?.failed && worked === "done" ? "failed" : worked;
    if (!cancelled) await settle(outcome === "done" ? "completed" : "failed", push?.message ?? null);
    return outcome;
  } catch (failure) {
    if (!cancelled) {
      const message = (failure instanceof Error && failure.message) || translate("taskRuns.runFailed");
      await settle("failed", message).catch(() => undefined);
    }
    throw failure;
  } finally {
    clearInterval(keepAlive);
    stopWatch();
  }
}

/** The push a queue-run task's git finish makes for the requester; none outside a queue run. */
function queueRunPush(context: TaskRunContext, task: RunTaskRecord): RemoteWork | undefined {
  const remote = context.remoteRun;
  if (!context.desktopQueueRunId || !remote) return undefined;
  return {
    notice: "",
    pushBranch: (folder, branch, notes) =>
      pushRemoteRunBranch(
        {
          requestId: remote.requestId,
          isolated: remote.isolated,
          projectName: context.projectName,
          taskId: task.id,
          baseBranch: typeof task.git_base_branch === "string" ? task.git_base_branch : null,
          ...notes,
        },
        folder,
        branch,
      ),
  };
}

const serveQueueRun: QueueRunHandler = async (row, serving) => {
  const run = parseDesktopQueueRun(row as unknown as Record<string, unknown>);
  if (!run) return;
  if (serving.refused) {
    await settleDesktopQueueRun(run.id, "failed", serving.refused).catch(() => undefined);
    return;
  }
  // Each task's branch goes to origin for the requester, scanned first when the requester is a teammate.
  const work: TaskRunDeps["work"] = (context, task, turns, message, board) =>
    workInWorktree(context, task, turns, message, board, queueRunPush(context, task));
  const deps = { ...taskRunDeps(), runClaimed: runClaimedQueueTask, work };
  const started: string[] = [];
  try {
    await serveDesktopQueueRun({
      run,
      activeRunnerId: serving.runnerId,
      userId: serving.userId,
      requesterName: serving.requesterName,
      gitUser: null,
      loadProjects: loadQueueProjects,
      localPathFor: serving.localPathFor,
      isBusy: (projectId) => agentRuntime.isProjectBusy(projectId),
      startQueue: async (context) => {
        started.push(context.projectId);
        // The queues run on after the answer; each shows its own errors.
        void startProjectQueue(context, { interactive: false }, deps);
      },
      settle: settleDesktopQueueRun,
    });
  } catch (failure) {
    const message = (failure instanceof Error && failure.message) || translate("queue.startFailed");
    await settleDesktopQueueRun(run.id, "failed", message).catch(() => undefined);
  }
  return () => started.forEach((projectId) => void interruptProjectQueue(projectId));
};

/** Serves the queue runs and the task runs teammates send to this computer while mounted. */
export function TaskQueueRunHost(): null {
  useEffect(() => registerQueueRunHandler(serveQueueRun), []);
  useEffect(() => registerRemoteTaskRun(remoteTaskRun()), []);
  useStopRunsOnColumnLeave();
  return null;
}
