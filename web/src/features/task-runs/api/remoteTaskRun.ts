// A teammate's request served on this computer: the same run as a card
// entering the run column (claim, worktree, agent turns, commit), with the
// request's agent and instruction, its notice in the task chat and the push
// of the committed branch the request asks for.
import { runNowInstruction } from "@/features/agent-runs";
import type { RemoteTaskRun, RemoteTaskRunInput } from "@/features/runner-service";
import { normalizeColumnKey } from "@/features/tasks";
import type { QueueDeps } from "../model/projectQueue";
import { runTask, type RunOutcome, type TaskRunContext, type TaskRunDeps } from "../model/taskRun";
import { abortTaskRun, taskRunDeps, workInWorktree } from "./runServices";

function remoteContext({ context }: RemoteTaskRunInput): TaskRunContext {
  const { runnerId, ...place } = context;
  return { ...place, desktopRunnerId: runnerId };
}

/**
 * The remote task run of this computer. The runner service already holds
 * the task's lock around it, so the run goes straight to the run flow.
 */
export function remoteTaskRun(baseDeps: () => QueueDeps = taskRunDeps): RemoteTaskRun {
  return async (input): Promise<RunOutcome> => {
    const context = remoteContext(input);
    const base = baseDeps();
    const deps: TaskRunDeps = {
      ...base,
      showError: (text) => {
        input.reportFailure(text);
        base.showError(text);
      },
      work: (runContext, task, turns, message, board) =>
        workInWorktree(runContext, task, turns, message, board, {
          notice: input.notice,
          pushBranch: input.pushBranch,
        }),
    };
    const stop = () => void abortTaskRun(context.projectId, input.task.id);
    input.signal.addEventListener("abort", stop);
    base.runtime.registerContext(context);
    base.runtime.clearAbort(context.projectId, input.task.id);
    try {
      if (input.signal.aborted) return "failed";
      // Placed in the run column: the request itself is the order to run now.
      const { config } = await base.loadBoard(context);
      const placed = { ...input.task, boardColumn: normalizeColumnKey(config.run), status: config.run ?? "" };
      const message = input.message.trim() || runNowInstruction();
      return await runTask(context, placed, message, { agentId: input.agentId, interactive: false }, deps);
    } finally {
      input.signal.removeEventListener("abort", stop);
    }
  };
}
