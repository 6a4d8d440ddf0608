import type { AgentTurnEntry } from "@/features/agent-runs";
import type { GitUser } from "@/features/git";
import type { ModelChoice } from "@/features/agents";
import { normalizeColumnKey, type BoardColumnConfig } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import { agentChoiceHint, type ChoiceOptions, type ChoiceResult } from "./agentChoice";
import { columnOf, isAgentRunnable, taskRunBlockReason, type RuleTask } from "./runRules";

export type RunOutcome = "done" | "failed" | "skipped" | "remote";

/** Who and where a task runs for. */
export type TaskRunContext = {
  accountId: string;
  userId: string;
  projectId: string;
  projectName: string;
  projectDescription: string | null;
  localPath?: string | null;
  gitPrimaryBranch?: string | null;
  gitUser: GitUser;
  fallbackModel?: ModelChoice | null;
  desktopRunnerId?: string | null;
  remoteRun?: { requestId: string; requesterId: string; requesterName: string; isolated: boolean } | null;
  /** A queue run for a requester: whose tasks the queue takes. */
  assigneeUserId?: string | null;
  desktopQueueRunId?: string | null;
};

export type RunTaskRecord = RuleTask & {
  project_id: string;
  description?: string | null;
  dependencies?: readonly string[] | null;
  git_branch?: string | null;
  [field: string]: unknown;
};

export type ProjectBoard = { tasks: RunTaskRecord[]; config: BoardColumnConfig };

export type ManualClaim = { finish: (success: boolean, error: string | null) => Promise<void> };

export type TaskRunOptions = {
  executionManaged?: boolean;
  visibleMessage?: string | null;
  interactive?: boolean;
  allowRemote?: boolean;
  agentId?: string | null;
};

/** Everything a run reaches outside itself: the backend, the agent host, this page's runtime state. */
export type TaskRunDeps = {
  canRunLocally: () => boolean;
  today: () => string;
  now: () => number;
  showError: (text: string) => void;
  loadBoard: (context: TaskRunContext) => Promise<ProjectBoard>;
  dependencyBlocker: (task: RunTaskRecord, board: ProjectBoard) => Promise<string | null>;
  /** With git on, the task with the base branch its dependencies give it, else its own, else the primary branch. */
  withBaseBranch: (context: TaskRunContext, task: RunTaskRecord, board: ProjectBoard) => Promise<RunTaskRecord>;
  choose: (context: TaskRunContext, task: RunTaskRecord, options: ChoiceOptions) => Promise<ChoiceResult>;
  sendRemote: (
    context: TaskRunContext,
    task: RunTaskRecord,
    choice: Extract<ChoiceResult, { kind: "remote" }>,
    message: string,
  ) => Promise<void>;
  /** Where no agent runs here: the user picks another computer; answers whether the task was sent. */
  handOff: (context: TaskRunContext, task: RunTaskRecord, message: string) => Promise<boolean>;
  claimExecution: (context: TaskRunContext, taskId: string, onLost: () => void) => Promise<ManualClaim | null>;
  pinRunner: (context: TaskRunContext, taskId: string) => Promise<void>;
  moveTask: (context: TaskRunContext, taskId: string, column: string, place: "top" | "end") => Promise<void>;
  /** Prepares the branch and worktree, runs the agents in it and commits what they left. */
  work: (
    context: TaskRunContext,
    task: RunTaskRecord,
    turns: AgentTurnEntry[],
    message: string,
    board: ProjectBoard,
  ) => Promise<void>;
  notifyFinished: (context: TaskRunContext, task: RunTaskRecord, column: string, board: ProjectBoard) => Promise<void>;
  recordAgentTime: (context: TaskRunContext, taskId: string, elapsedMs: number) => Promise<void>;
  postFailureComment: (
    context: TaskRunContext,
    task: RunTaskRecord,
    agentId: string | null,
    message: string,
  ) => Promise<void>;
  setActivity: (context: TaskRunContext, text: string) => void;
  /** One agent answers in the task chat, read-only, under the project's ask state. */
  ask: (context: TaskRunContext, task: RunTaskRecord, turns: AgentTurnEntry[], message: string) => Promise<void>;
  runtime: {
    /** Whether a new chat turn of this mode may start: no ask already running, no run of the task. */
    checkAllowed: (
      projectId: string,
      mode: "agent" | "ask",
      taskId: string,
    ) => { ok: true } | { ok: false; reason: string };
    isTaskRunning: (projectId: string, taskId: string, exceptRequestId?: string) => boolean;
    isAborted: (projectId: string, taskId: string) => boolean;
    abort: (projectId: string, taskId: string) => void;
    clearAbort: (projectId: string, taskId: string) => void;
    markRunning: (projectId: string, task: { id: string; name: string }) => void;
    markFinished: (projectId: string, taskId: string) => void;
    registerContext: (context: TaskRunContext) => void;
    withTaskLock: <T>(projectId: string, taskId: string, work: () => Promise<T>) => Promise<T>;
  };
};

function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message.trim() : typeof failure === "string" ? failure : "";
}

function requireRoleColumns(config: BoardColumnConfig): void {
  for (const role of ["queue", "run", "review", "error"] as const) {
    if (!config[role]) throw new Error(translate("account.missingColumnRole", { role }));
  }
}

function boardTaskOf(board: ProjectBoard, task: RunTaskRecord): RunTaskRecord {
  return board.tasks.find((entry) => entry.id === task.id) ?? task;
}

/** Moves a task back to the queue or on to the error column only while it is in the run column. */
async function moveOutOfRun(
  deps: TaskRunDeps,
  context: TaskRunContext,
  taskId: string,
  column: string | null,
): Promise<void> {
  if (!column) return;
  const board = await deps.loadBoard(context);
  const current = board.tasks.find((entry) => entry.id === taskId);
  if (current && columnOf(current) === board.config.run) await deps.moveTask(context, taskId, column, "end");
}

/**
 * One task through its agents: the checks, the choice, the claim, the card
 * into the run column, the work in the task's worktree, then review on
 * success, error on failure and the queue when stopped.
 */
export async function runTask(
  context: TaskRunContext,
  given: RunTaskRecord,
  message: string,
  options: TaskRunOptions,
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  const name = context.projectName;
  const board = await deps.loadBoard(context);
  requireRoleColumns(board.config);
  const { config } = board;
  const task = boardTaskOf(board, given);
  if (deps.runtime.isTaskRunning(context.projectId, task.id, context.remoteRun?.requestId)) return "skipped";
  const inRun = columnOf(given) === config.run || columnOf(task) === config.run;
  if (!inRun) {
    const reason = taskRunBlockReason(task, deps.today(), config);
    if (reason) {
      deps.showError(`${name}: ${reason}`);
      return "skipped";
    }
  }
  const blocker = await deps.dependencyBlocker(task, board);
  if (blocker) {
    deps.showError(`${name}: ${blocker}`);
    if (inRun) await deps.moveTask(context, task.id, config.queue!, "end");
    return "skipped";
  }
  const choice = await deps.choose(context, task, {
    message,
    agentId: options.agentId,
    interactive: options.interactive,
    allowRemote: options.allowRemote,
  });
  if (choice.kind === "cancelled") {
    if (inRun) await deps.moveTask(context, task.id, config.queue!, "end");
    return "skipped";
  }
  if (choice.kind === "none") {
    const text = choice.reason || agentChoiceHint(name, task, { mentioned: choice.mentioned });
    deps.showError(text);
    deps.setActivity(context, text);
    if (inRun) await deps.moveTask(context, task.id, config.queue!, "end");
    if (context.remoteRun && choice.reason) throw new Error(choice.reason);
    return "skipped";
  }
  if (choice.kind === "remote") {
    await deps.sendRemote(context, task, choice, message);
    return "remote";
  }
  if (deps.runtime.isAborted(context.projectId, task.id)) return "failed";
  if (!context.localPath?.trim()) {
    deps.showError(translate("workspace.needLocalFolder", { name }));
    return "skipped";
  }
  const based = await deps.withBaseBranch(context, task, board);
  if (deps.runtime.isAborted(context.projectId, task.id)) return "failed";
  return runClaimed(context, based, message, options, choice.turns, deps);
}

async function runClaimed(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  options: TaskRunOptions,
  turns: AgentTurnEntry[],
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  const claim = options.executionManaged
    ? null
    : await deps.claimExecution(context, task.id, () => deps.runtime.abort(context.projectId, task.id));
  await deps.pinRunner(context, task.id).catch(() => undefined);
  deps.runtime.markRunning(context.projectId, { id: task.id, name: task.name });
  const startedAt = deps.now();
  let failureText: string | null = null;
  try {
    return await workAndFinish(context, task, message, turns, deps);
  } catch (failure) {
    failureText = errorText(failure) || translate("taskRuns.manualRunStopped");
    await failRun(context, task, turns, failure, deps);
    return "failed";
  } finally {
    try {
      await claim?.finish(failureText === null, failureText);
    } finally {
      await deps.recordAgentTime(context, task.id, Math.max(0, deps.now() - startedAt) || 0);
      deps.runtime.markFinished(context.projectId, task.id);
    }
  }
}

async function workAndFinish(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  turns: AgentTurnEntry[],
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  const before = await deps.loadBoard(context);
  if (columnOf(boardTaskOf(before, task)) !== before.config.run) {
    await deps.moveTask(context, task.id, before.config.run!, "top");
  }
  await deps.work(context, task, turns, message, before);
  if (deps.runtime.isAborted(context.projectId, task.id)) throw new Error(translate("taskRuns.runStopped"));
  const after = await deps.loadBoard(context);
  if (columnOf(boardTaskOf(after, task)) === after.config.run) {
    await deps.moveTask(context, task.id, after.config.review!, "end");
    if (!context.remoteRun)
      await deps.notifyFinished(context, task, after.config.review!, after).catch(() => undefined);
  }
  return "done";
}

async function failRun(
  context: TaskRunContext,
  task: RunTaskRecord,
  turns: AgentTurnEntry[],
  failure: unknown,
  deps: TaskRunDeps,
): Promise<void> {
  const aborted = deps.runtime.isAborted(context.projectId, task.id);
  const board = await deps.loadBoard(context).catch(() => null);
  const target = aborted ? board?.config.queue : board?.config.error;
  await moveOutOfRun(deps, context, task.id, target ?? null).catch(() => undefined);
  if (aborted) return;
  const message = errorText(failure);
  await deps.postFailureComment(context, task, turns[0]?.id ?? null, message).catch(() => undefined);
  deps.showError(
    message
      ? `${context.projectName}: ${message}`
      : translate("workspace.agentDidNotFinish", { name: context.projectName }),
  );
}

/** The entry point of every run started on this computer: checks, the per-task lock, then the run. */
export async function runTaskAgent(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  options: TaskRunOptions,
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  const name = context.projectName;
  const board = await deps.loadBoard(context).catch(() => null);
  const config = board?.config;
  if (config && !isAgentRunnable(task, deps.today(), config)) {
    deps.showError(taskRunBlockReason(task, deps.today(), config) ?? translate("workspace.taskNotAgentRunnable"));
    return "skipped";
  }
  if (deps.runtime.isTaskRunning(context.projectId, task.id, context.remoteRun?.requestId)) {
    deps.showError(translate("workspace.taskAlreadyRunning", { name }));
    return "skipped";
  }
  if (!deps.canRunLocally()) {
    if (options.interactive === false || options.allowRemote === false) {
      deps.showError(translate("workspace.agentsDesktop"));
      return "skipped";
    }
    return (await deps.handOff(context, task, message)) ? "remote" : "skipped";
  }
  return runUnderTaskLock(context, task, message, options, deps);
}

async function runUnderTaskLock(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  options: TaskRunOptions,
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  deps.runtime.registerContext(context);
  try {
    return await deps.runtime.withTaskLock(context.projectId, task.id, () => {
      deps.runtime.clearAbort(context.projectId, task.id);
      return runTask(context, task, message, options, deps);
    });
  } catch (failure) {
    deps.showError(errorText(failure) || translate("workspace.agentErrorOn", { name: context.projectName }));
    return "failed";
  }
}

/**
 * A person's message to the task's agent from the task chat. In agent mode,
 * whatever column the task is in, it runs with the message, moved into the
 * run column; where agents cannot run in this window the user picks a
 * computer that can. In ask mode one agent answers in the task chat here,
 * read-only: the card stays where it is and nothing is claimed or committed.
 */
export async function startTaskAgentWork(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  deps: TaskRunDeps,
  mode: "agent" | "ask" = "agent",
): Promise<RunOutcome> {
  const allowed = deps.runtime.checkAllowed(context.projectId, mode, task.id);
  if (!allowed.ok) {
    deps.showError(allowed.reason);
    return "skipped";
  }
  if (mode === "ask") return askTaskAgent(context, task, message, deps);
  if (!deps.canRunLocally()) return (await deps.handOff(context, task, message)) ? "remote" : "skipped";
  const { config } = await deps.loadBoard(context);
  const placed = { ...task, boardColumn: normalizeColumnKey(config.run), status: config.run ?? task.status };
  return runUnderTaskLock(context, placed, message, { interactive: true }, deps);
}

async function askTaskAgent(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  if (!deps.canRunLocally()) {
    deps.showError(translate("workspace.agentsDesktop"));
    return "skipped";
  }
  const choice = await deps.choose(context, task, { message, interactive: true, allowRemote: false, pipeline: false });
  if (choice.kind === "cancelled" || choice.kind === "remote") return "skipped";
  if (choice.kind === "none") {
    deps.showError(choice.reason || agentChoiceHint(context.projectName, task, { mentioned: choice.mentioned }));
    return "skipped";
  }
  if (!context.localPath?.trim()) {
    deps.showError(translate("workspace.needLocalFolder", { name: context.projectName }));
    return "skipped";
  }
  await deps.ask(context, task, choice.turns.slice(0, 1), message);
  return "done";
}

/** A card entered the run column: run it now with the run-now instruction. */
export function runTaskInRunColumn(
  context: TaskRunContext,
  task: RunTaskRecord,
  runConfig: Pick<BoardColumnConfig, "run">,
  instruction: string,
  deps: TaskRunDeps,
): Promise<RunOutcome> {
  const placed = { ...task, boardColumn: normalizeColumnKey(runConfig.run), status: runConfig.run ?? task.status };
  return runTaskAgent(context, placed, instruction, {}, deps);
}
