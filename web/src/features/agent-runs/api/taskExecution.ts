// Every turn on a task is recorded as one execution of it, so two windows
// never run the same task at once and a stopped turn is not kept as done.
import { backendClient, callOfficeRpc, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

const OPEN_STATES = ["queued", "running", "waiting"];

export type ExecutionEnd = "completed" | "cancelled" | "failed";

async function executionStatus(id: string): Promise<string | null> {
  const row = dataOrThrow(
    await backendClient.from("task_executions").select("status").eq("id", id).maybeSingle<{ status: string }>(),
  );
  return row?.status ?? null;
}

function finish(id: string, status: ExecutionEnd): Promise<unknown> {
  return callOfficeRpc("finish_task_execution", { p_execution_id: id, p_status: status });
}

/** Whether the execution is still open, so the work done under it still counts. */
export async function isTaskExecutionCurrent(id: string): Promise<boolean> {
  const status = await executionStatus(id);
  return status !== null && OPEN_STATES.includes(status);
}

/**
 * Runs `turn` inside an execution of the task: refused while another one is
 * open (unless it is superseded), and closed as completed, cancelled or failed.
 * The turn is given the execution's id.
 */
export async function withTaskExecution<T>(
  task: { taskId: string; operation: string; supersede?: boolean; isAborted?: () => boolean },
  turn: (executionId: string) => Promise<T>,
): Promise<T> {
  const opened = await callOfficeRpc<{ id: string; created: boolean }>("open_task_execution", {
    p_task_id: task.taskId,
    p_operation: task.operation,
    p_supersede: task.supersede ?? false,
  });
  if (!opened.created) throw new Error(translate("agentPrompt.executionRunning"));
  let result: T;
  try {
    result = await turn(opened.id);
  } catch (failure) {
    await finish(opened.id, task.isAborted?.() ? "cancelled" : "failed").catch(() => undefined);
    throw failure;
  }
  const status = await executionStatus(opened.id);
  if (!status || !OPEN_STATES.includes(status)) throw new Error(translate("agentPrompt.executionCancelled"));
  await finish(opened.id, "completed");
  return result;
}
