import { translate } from "@/platform/i18n/translator";
import { nextQueueAction, queueableAgentTasks } from "./runRules";
import { runTask, type RunOutcome, type RunTaskRecord, type TaskRunContext, type TaskRunDeps } from "./taskRun";

/** What the queue adds to a run's reach: the project's run state and its idle wait. */
export type QueueDeps = TaskRunDeps & {
  queue: {
    isRunning: (projectId: string) => boolean;
    isProjectAborted: (projectId: string) => boolean;
    start: (context: TaskRunContext) => void;
    publishQueued: (projectId: string, taskIds: string[]) => void;
    runningTaskIds: (projectId: string) => string[];
    waitForIdle: (projectId: string) => Promise<void>;
    withProjectLock: <T>(projectId: string, work: () => Promise<T>) => Promise<T>;
    stop: (projectId: string) => void;
  };
  /** The start instruction a task's description gives its run. */
  startInstruction: (task: RunTaskRecord) => string;
  /** A queue run for a requester: each task claimed as its own request and settled with its outcome. */
  runClaimed?: (
    context: TaskRunContext,
    task: RunTaskRecord,
    work: (requestId: string) => Promise<RunOutcome>,
  ) => Promise<RunOutcome>;
};

/** Runs the project's due to-do tasks for the queue's user one after the other, waiting on running dependencies. */
export async function startProjectQueue(
  context: TaskRunContext,
  options: { interactive?: boolean },
  deps: QueueDeps,
): Promise<void> {
  const name = context.projectName;
  const { projectId } = context;
  if (!deps.canRunLocally()) return deps.showError(translate("workspace.agentsDesktop"));
  if (deps.queue.isRunning(projectId)) return deps.showError(translate("workspace.queueAlreadyRunning", { name }));
  if (!context.localPath?.trim()) return deps.showError(translate("workspace.needLocalFolder", { name }));
  deps.runtime.registerContext(context);
  deps.queue.start(context);
  deps.setActivity(context, translate("workspace.queueStarted"));
  try {
    await deps.queue.withProjectLock(projectId, () => queueLoop(context, options, deps));
  } catch (failure) {
    const message = failure instanceof Error ? failure.message.trim() : "";
    deps.showError(message || translate("workspace.agentErrorOn", { name }));
  } finally {
    deps.queue.stop(projectId);
  }
}

async function queueLoop(context: TaskRunContext, options: { interactive?: boolean }, deps: QueueDeps): Promise<void> {
  const { projectId } = context;
  const user = context.assigneeUserId || context.userId;
  const started = new Set<string>();
  let anyStarted = false;
  for (;;) {
    const board = await deps.loadBoard(context);
    const queueable = queueableAgentTasks(board.tasks, user, deps.today(), board.config);
    const ids = new Set(queueable.map((task) => task.id));
    for (const id of started) if (!ids.has(id)) started.delete(id);
    const pending = queueable.filter((task) => !started.has(task.id));
    const blockers = new Map<string, string>();
    for (const task of pending) {
      const blocker = await deps.dependencyBlocker(task, board);
      if (blocker) blockers.set(task.id, blocker);
    }
    const runnable = pending.filter((task) => !blockers.has(task.id));
    const aborted = deps.queue.isProjectAborted(projectId);
    const running = deps.queue.runningTaskIds(projectId);
    if (!aborted && running.length > 0 && pending.length > 0 && runnable.length === 0) {
      await deps.queue.waitForIdle(projectId);
      continue;
    }
    deps.queue.publishQueued(
      projectId,
      pending.map((task) => task.id),
    );
    const action = nextQueueAction({ aborted, pending: runnable, runningTaskIds: running });
    if (action.kind === "wait-idle") {
      await deps.queue.waitForIdle(projectId);
      continue;
    }
    if (action.kind === "stop") {
      if (aborted) return;
      const blocked = pending.find((task) => blockers.has(task.id));
      if (blocked) deps.showError(`${context.projectName}: ${blockers.get(blocked.id)}`);
      else if (!anyStarted && pending.length === 0)
        deps.showError(translate("workspace.noTodoDue", { name: context.projectName }));
      return;
    }
    const task = runnable.find((entry) => entry.id === action.taskId)!;
    started.add(task.id);
    anyStarted = true;
    deps.runtime.clearAbort(projectId, task.id);
    const index = pending.findIndex((entry) => entry.id === task.id);
    deps.queue.publishQueued(
      projectId,
      (index < 0 ? pending : pending.slice(index + 1)).map((entry) => entry.id),
    );
    const interactive = options.interactive !== false;
    const runOptions = { interactive, allowRemote: interactive && !context.remoteRun };
    const instruction = deps.startInstruction(task);
    if (context.desktopQueueRunId && context.remoteRun && deps.runClaimed) {
      await deps.runClaimed(context, task, (requestId) =>
        runTask({ ...context, remoteRun: { ...context.remoteRun!, requestId } }, task, instruction, runOptions, deps),
      );
    } else {
      await runTask(context, task, instruction, runOptions, deps);
    }
  }
}
