import {
  buildBoardColumnConfig,
  groupTasksByColumn,
  loadAccountColumns,
  loadTaskBoardStates,
  moveTaskOnBoard,
  normalizeColumnKey,
  saveAgentTaskComment,
} from "@/features/tasks";
import { backendClient, dataOrThrow, fetchAllPages } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { translate } from "@/platform/i18n/translator";
import type { ManualClaim, ProjectBoard, RunTaskRecord, TaskRunContext } from "../model/taskRun";
import { PAGE_TIMERS, type QueueRunStatus, type QueueRunWatchDeps } from "../model/queueRunWatch";

export const EXECUTION_HEARTBEAT_MS = 30_000;

const TASK_SELECT =
  "*,task_assignees(user_id),task_agent_assignees(agent_id)," +
  "task_dependencies!task_dependencies_task_id_fkey(depends_on_task_id)";

type JoinedRow = RunTaskRecord & {
  task_assignees?: { user_id: string }[] | null;
  task_agent_assignees?: { agent_id: string }[] | null;
  task_dependencies?: { depends_on_task_id: string }[] | null;
};

function runTaskOf(row: JoinedRow): RunTaskRecord {
  const { task_assignees, task_agent_assignees, task_dependencies, ...task } = row;
  return {
    ...task,
    assignee_ids: (task_assignees ?? []).map((entry) => entry.user_id),
    agent_ids: (task_agent_assignees ?? []).map((entry) => entry.agent_id),
    dependencies: (task_dependencies ?? []).map((entry) => entry.depends_on_task_id),
  };
}

/** The project's open tasks with their people, agents, dependencies and board places, and the account's columns. */
export async function loadProjectBoard(
  context: Pick<TaskRunContext, "accountId" | "projectId">,
): Promise<ProjectBoard> {
  const [rows, states, columns] = await Promise.all([
    fetchAllPages<JoinedRow>((from, to) =>
      backendClient
        .from("tasks")
        .select(TASK_SELECT)
        .eq("project_id", context.projectId)
        .is("archived_at", null)
        .order("id")
        .range(from, to)
        .returns<JoinedRow[]>(),
    ).then(dataOrThrow),
    loadTaskBoardStates(context.projectId),
    loadAccountColumns(context.accountId),
  ]);
  const config = buildBoardColumnConfig(columns);
  const tasks = rows.map((row) => {
    const task = runTaskOf(row);
    const state = states[task.id];
    return {
      ...task,
      boardColumn: normalizeColumnKey(state?.column_id ?? task.status),
      boardSortOrder: state?.sort_order ?? task.sort_order ?? 0,
    };
  });
  return { tasks, config };
}

/** Moves a task to the top or the end of a column through the board's one move. */
export async function moveTaskInColumn(
  context: Pick<TaskRunContext, "accountId" | "projectId">,
  board: ProjectBoard,
  taskId: string,
  column: string,
  place: "top" | "end",
): Promise<void> {
  const key = normalizeColumnKey(column);
  const others = board.tasks.filter((task) => task.id !== taskId);
  const keys = [...new Set([key, ...others.map((task) => task.boardColumn ?? "")])];
  const grouped = others.map((task) => ({
    ...task,
    status: task.boardColumn ?? task.status,
    sort_order: task.boardSortOrder ?? 0,
  }));
  const siblings = (groupTasksByColumn(grouped, keys).byColumn[key] ?? []).map((task) => task.id);
  const index = place === "top" ? 0 : siblings.length;
  await moveTaskOnBoard({
    accountId: context.accountId,
    projectId: context.projectId,
    taskId,
    toColumn: key,
    sortOrder: Math.min(Math.max(index, 0), siblings.length),
    siblingIds: [...siblings.slice(0, index), taskId, ...siblings.slice(index)],
  });
}

async function rpc<T>(name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await backendClient.rpc(name, args);
  if (error) throw new Error(error.message);
  return data as T;
}

/**
 * Claims the task's execution for this computer and keeps it alive; losing
 * it (a false heartbeat or a failing one) calls onLost. Null when the
 * backend gave no token (the run proceeds without a claim).
 */
export async function claimManualTaskExecution(
  taskId: string,
  onLost: () => void,
  announce: () => void,
): Promise<ManualClaim | null> {
  const token = await rpc<string | null>("office_claim_manual_task_execution", { p_task_id: taskId });
  announce();
  if (!token) return null;
  const heartbeat = setInterval(() => {
    rpc<boolean>("office_heartbeat_task_execution", { p_task_id: taskId, p_token: token }).then(
      (held) => held || onLost(),
      () => onLost(),
    );
  }, EXECUTION_HEARTBEAT_MS);
  return {
    finish: async (success, error) => {
      clearInterval(heartbeat);
      try {
        const finished = await rpc<boolean>("office_finish_task_execution", {
          p_task_id: taskId,
          p_token: token,
          p_success: success,
          p_error: error,
          p_before_dispatch: false,
        });
        if (!finished) throw new Error(translate("taskRuns.claimLost"));
      } finally {
        announce();
      }
    },
  };
}

export function recordAgentRunTime(accountId: string, taskId: string, deltaMs: number): Promise<void> {
  return rpc("increment_task_agent_run_ms", { p_account_id: accountId, p_task_id: taskId, p_delta_ms: deltaMs });
}

export function pinTaskRunner(taskId: string, runnerId: string | null): Promise<void> {
  return rpc("set_task_desktop_runner", { p_task_id: taskId, p_runner_id: runnerId });
}

export async function notifyAgentTaskFinished(context: TaskRunContext, task: RunTaskRecord, detail: string | null) {
  await rpc("notify_agent_task_finished", {
    p_account_id: context.accountId,
    p_project_id: context.projectId,
    p_task_id: task.id,
    p_project_name: context.projectName,
    p_task_name: task.name,
    p_notify_user_id: context.remoteRun?.requesterId ?? null,
    p_detail: detail,
  });
}

export async function postRunFailureComment(
  context: TaskRunContext,
  taskId: string,
  agentId: string,
  message: string,
): Promise<void> {
  const phase = translate("taskRuns.failurePhase");
  await saveAgentTaskComment(
    { accountId: context.accountId, projectId: context.projectId, taskId },
    agentId,
    translate("taskRuns.failureComment", { phase, message }),
    { kind: "agent_failure", phase },
  );
}

/** Asks a runner to start the queues of the projects; the new queue run's id. */
export async function requestDesktopQueueRun(
  runnerId: string,
  accountId: string,
  projectIds: string[],
): Promise<string> {
  let row: { id?: unknown } | null;
  try {
    row = await rpc<{ id?: unknown } | null>("request_desktop_queue_run", {
      p_runner_id: runnerId,
      p_account_id: accountId,
      p_project_ids: projectIds,
    });
  } catch (failure) {
    throw new Error((failure as Error).message || translate("queue.startFailed"), { cause: failure });
  }
  if (typeof row?.id !== "string" || !row.id) throw new Error(translate("queue.startFailed"));
  return row.id;
}

export async function settleDesktopQueueRun(runId: string, status: "accepted" | "failed", message: string | null) {
  try {
    return await rpc<boolean>("settle_desktop_queue_run", { p_run_id: runId, p_status: status, p_message: message });
  } catch (failure) {
    throw new Error(translate("taskRuns.updateFailed"), { cause: failure });
  }
}

async function readQueueRun(runId: string): Promise<QueueRunStatus | null> {
  const row = dataOrThrow(
    await backendClient
      .from("desktop_queue_runs")
      .select("status, message")
      .eq("id", runId)
      .maybeSingle<{ status: string; message: string | null }>(),
  );
  return row ? { status: row.status, message: row.message } : null;
}

function subscribeQueueRun(runId: string, onUpdate: (status: QueueRunStatus) => void): () => void {
  // An update that may have come with no event is read from the row itself.
  const catchUp = () =>
    void readQueueRun(runId).then(
      (status) => status && onUpdate(status),
      () => undefined,
    );
  const channel = subscribeCatchingUp(
    backendClient
      .channel(`desktop-queue-run:${runId}`)
      .on(
        "postgres_changes",
        { event: "UPDATE", schema: "public", table: "desktop_queue_runs", filter: `id=eq.${runId}` },
        (payload: { new: { status?: unknown; message?: unknown } }) => {
          const row = payload.new;
          if (typeof row.status === "string") {
            onUpdate({ status: row.status, message: typeof row.message === "string" ? row.message : null });
          }
        },
      ),
    catchUp,
  );
  return () => void backendClient.removeChannel(channel);
}

/** The queue-run watch against the backend and this page's timers. */
export const backendQueueRunWatch: QueueRunWatchDeps = {
  read: readQueueRun,
  subscribe: subscribeQueueRun,
  failIfPending: (runId, message) => settleDesktopQueueRun(runId, "failed", message),
  ...PAGE_TIMERS,
};
