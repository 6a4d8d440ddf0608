// An agent turn of the web UI under its operation: the input the operation
// allows, the task's execution opened and closed around it, and the
// caller's abort passed on to the agent session.
import { abortAgentSession, runAgentTurn, type AgentEvent } from "@/features/agents";
import { prepareOperationInput, type OperationInput } from "../model/operationInput";
import { withTaskExecution } from "./taskExecution";

export type TrackedTurnOptions = {
  signal?: AbortSignal;
  supersede?: boolean;
  /** The caller already runs the task's execution around this turn. */
  withinExecution?: boolean;
};

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export async function runTrackedAgentTurn(
  operation: string,
  input: OperationInput,
  onEvent: (event: AgentEvent) => void = () => undefined,
  options: TrackedTurnOptions = {},
): Promise<string> {
  const prepared = prepareOperationInput(operation, input);
  if (!prepared.ok) throw new Error(prepared.error);
  const sessionKey = text(prepared.input.sessionKey);
  const abort = () => {
    if (sessionKey) void abortAgentSession(sessionKey).catch(() => undefined);
  };
  const turn = async () => {
    options.signal?.addEventListener("abort", abort);
    try {
      return await runAgentTurn(prepared.input, onEvent);
    } finally {
      options.signal?.removeEventListener("abort", abort);
    }
  };
  const taskId = text(prepared.input.taskId);
  if (!taskId || options.withinExecution) return turn();
  return withTaskExecution(
    { taskId, operation, supersede: options.supersede, isAborted: () => options.signal?.aborted === true },
    turn,
  );
}
