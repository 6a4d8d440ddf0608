import {
  projectTurnServices,
  runAgentWork,
  sequenceTurnRunner,
  startInstruction,
  taskChatOf,
  type AgentTurnEntry,
  type ProjectRunContext,
  type WatchedComment,
} from "@/features/agent-runs";
import {
  addFinishNotice,
  agentRuntime,
  isRunAborted,
  isTaskRunning,
  markTaskFinished,
  markTaskRunning,
  checkTaskRunAllowed,
  registerProjectContext,
  runAskTurn,
  showFinishNotices,
  stopAskSession,
  updateProjectRun,
  waitForProjectIdle,
  withProjectLock,
  withTaskLock,
} from "@/features/agent-runtime";
import {
  abortAgentSession,
  loadAgentCatalog,
  loadAgentUserModels,
  loadAccountAgents,
  loadRemoteCredentialsStatus,
  saveAgentUserModel,
  type AgentCatalog,
} from "@/features/agents";
import { cancelRemoteRun, findRunnerCandidates, sendRemoteAgentRun } from "@/features/runner-service";
import { currentRunnerPicker, loadTaskDesktopRunner } from "@/features/runners";
import {
  createTaskGitAdapter,
  effectiveBaseBranch,
  gitSnapshot,
  runTaskWithGit,
  taskDependencyBranches,
  taskDependencyError,
  type GitTask,
} from "@/features/git";
import {
  buildBoardColumnConfig,
  createAiChat,
  emitTasksChanged,
  loadAccountColumns,
  normalizeColumnKey,
  type BoardColumnConfig,
  type BoardStates,
  loadProjectAiChats,
  loadTaskComments,
  saveAgentTaskComment,
  saveAiMessage,
  type MessageSender,
} from "@/features/tasks";
import { toast } from "@/features/toasts";
import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { canRunAgentsLocally } from "@/platform/shell/desktop";
import { resolveAgentTurns, type ChoiceAgent, type ChoiceContext, type ChoiceResult } from "../model/agentChoice";
import { handTaskToRunner } from "../model/remoteHandOff";
import { remoteRunCatalog } from "../model/runCatalog";
import type { QueueDeps } from "../model/projectQueue";
import { todayText } from "../model/runRules";
import { setTaskModelChoice, taskModelChoice } from "../model/taskModels";
import type { ProjectBoard, RunTaskRecord, TaskRunContext, TaskRunDeps } from "../model/taskRun";
import {
  claimManualTaskExecution,
  loadProjectBoard,
  moveTaskInColumn,
  notifyAgentTaskFinished,
  pinTaskRunner,
  postRunFailureComment,
  recordAgentRunTime,
} from "./runBackend";

type GitSettings = { enabled: boolean; conventionsEnabled: boolean };

export async function loadGitSettings(projectId: string): Promise<GitSettings> {
  const row = dataOrThrow(
    await backendClient
      .from("projects")
      .select("git_enabled, git_conventions_enabled")
      .eq("id", projectId)
      .single<{ git_enabled: unknown; git_conventions_enabled: unknown }>(),
  );
  return { enabled: row.git_enabled === true, conventionsEnabled: row.git_conventions_enabled === true };
}

async function taskChatId(context: TaskRunContext, task: RunTaskRecord): Promise<string> {
  const chat = taskChatOf(await loadProjectAiChats(context.projectId), task.id);
  if (chat) return chat.id;
  const created = await createAiChat({
    accountId: context.accountId,
    projectId: context.projectId,
    title: task.name,
    kind: "task",
    taskId: task.id,
  });
  return created.id;
}

/** The person the run's request is recorded as: the signed-in user's profile. */
async function senderOf(userId: string): Promise<MessageSender> {
  const { data } = await backendClient
    .from("profiles")
    .select("id, full_name, email, avatar")
    .eq("id", userId)
    .maybeSingle<MessageSender>();
  return data ?? { id: userId, full_name: null, email: null, avatar: null };
}

/**
 * The project turn context of a run. A remote request is recorded as its
 * requester's; only another member's request is an isolated teammate's run,
 * the same user's other computer keeps the user's own rules and logins.
 */
async function turnContextOf(context: TaskRunContext): Promise<ProjectRunContext> {
  const remote = context.remoteRun ?? null;
  const [sender, requester] = await Promise.all([
    senderOf(context.userId),
    remote && remote.requesterId !== context.userId ? senderOf(remote.requesterId) : null,
  ]);
  return turnContext(context, sender, remote ? { requester: requester ?? sender, isolated: remote.isolated } : null);
}

function turnContext(
  context: TaskRunContext,
  sender: MessageSender,
  remoteRun: ProjectRunContext["remoteRun"],
): ProjectRunContext {
  return {
    accountId: context.accountId,
    userId: context.userId,
    projectId: context.projectId,
    projectName: context.projectName,
    projectDescription: context.projectDescription,
    localPath: context.localPath ?? null,
    sender,
    remoteRun,
  };
}

/** The project turn context of a run, with the signed-in person as the sender. */
export async function runContextOf(context: TaskRunContext): Promise<ProjectRunContext> {
  return turnContextOf(context);
}

async function watchedComments(context: TaskRunContext, taskId: string): Promise<WatchedComment[]> {
  const page = await loadTaskComments({ accountId: context.accountId, projectId: context.projectId, taskId });
  return page.comments.map((comment) => ({
    id: comment.id,
    content: comment.content,
    updated_at: comment.updated_at ?? null,
    author_agent_id: comment.author_agent_id ?? null,
  }));
}

/** What a run's git finish posts: the agent's task comment and its chat message. */
export type RunNotes = {
  saveAgentComment: (text: string) => Promise<void>;
  postAssistantMessage: (text: string, metadata?: object) => Promise<void>;
};

/** What a request from elsewhere adds to the work: its notice in the task chat (none when empty) and the push of the branch. */
export type RemoteWork = {
  notice: string;
  pushBranch: (folder: string, branch: string, notes: RunNotes) => Promise<void>;
};

/** The agents at work in the task's worktree, with comment re-runs and the git flow around them. */
export async function workInWorktree(
  context: TaskRunContext,
  task: RunTaskRecord,
  turns: AgentTurnEntry[],
  message: string,
  board: ProjectBoard,
  remote?: RemoteWork,
): Promise<void> {
  const git = await loadGitSettings(context.projectId);
  const chatId = await taskChatId(context, task);
  const runContext = await turnContextOf(context);
  const services = projectTurnServices(runContext, { taskId: task.id, mode: "agent" });
  const isAborted = () => isRunAborted(context.projectId, task.id);
  const scope = { accountId: context.accountId, projectId: context.projectId, taskId: task.id };
  const firstAgent = turns.find((turn) => turn.id)?.id ?? null;
  const gitTask = task as unknown as GitTask;
  const notes: RunNotes = {
    saveAgentComment: async (text) => {
      if (firstAgent) await saveAgentTaskComment(scope, firstAgent, text);
    },
    postAssistantMessage: async (text, metadata) => {
      await saveAiMessage({ chatId, role: "assistant", content: text, metadata: metadata ? { ...metadata } : null });
    },
  };
  if (remote?.notice) await notes.postAssistantMessage(remote.notice);
  const adapter = createTaskGitAdapter({
    context: {
      accountId: context.accountId,
      projectId: context.projectId,
      projectName: context.projectName,
      localPath: context.localPath ?? null,
      gitUser: context.gitUser,
      remoteRun: context.remoteRun ?? null,
    },
    task: gitTask,
    dependencySources: taskDependencyBranches(gitTask, board.tasks as unknown as GitTask[], board.config),
    services: {
      runAgentTurn: async (location, instruction) => {
        await sequenceTurnRunner(
          runContext,
          { sessionKey: chatId, requestMessage: instruction, task: task as never, mode: "agent", cwd: location.cwd },
          services,
        )({
          entry: turns[0],
          index: 0,
          cliConversationId: `${chatId}:agent:${turns[0].id ?? "turn-1"}`,
          message: instruction,
          recordsUserMessage: true,
        });
      },
      wasAborted: isAborted,
      ...notes,
      pushRemoteRunBranch: remote ? (folder, branch) => remote.pushBranch(folder, branch, notes) : undefined,
      agentChatId: chatId,
    },
  });
  await runTaskWithGit({
    ...adapter,
    enabled: git.enabled,
    conventionsEnabled: git.conventionsEnabled,
    cwd: context.localPath,
    task: gitTask,
    work: async (location) => {
      const cwd = location.cwd || context.localPath || null;
      await runAgentWork(
        {
          chatId,
          message,
          mode: "agent",
          cwd,
          gitEnabled: git.enabled,
          turns,
          loadComments: () => watchedComments(context, task.id),
        },
        {
          snapshot: gitSnapshot,
          runTurn: sequenceTurnRunner(
            runContext,
            { sessionKey: chatId, requestMessage: message, task: task as never, mode: "agent", cwd },
            services,
          ),
          isAborted,
        },
      );
    },
  });
}

/**
 * One agent answers a question about the task in its chat: in the project's
 * folder, in ask mode (the host gives the agent read-only tools), with no
 * git flow, no claim and no card moved.
 */
export async function askInTaskChat(
  context: TaskRunContext,
  task: RunTaskRecord,
  turns: AgentTurnEntry[],
  message: string,
): Promise<void> {
  const chatId = await taskChatId(context, task);
  const runContext = await turnContextOf(context);
  const services = projectTurnServices(runContext, { taskId: task.id, mode: "ask" });
  const cwd = context.localPath ?? null;
  await runAskTurn({ projectId: context.projectId, sessionKey: `${chatId}:ask`, agentName: turns[0]?.name }, () =>
    runAgentWork(
      { chatId, message, mode: "ask", cwd, gitEnabled: false, turns, loadComments: async () => [] },
      {
        snapshot: gitSnapshot,
        runTurn: sequenceTurnRunner(
          runContext,
          { sessionKey: `${chatId}:ask`, requestMessage: message, task: task as never, mode: "ask", cwd },
          services,
        ),
        isAborted: () => false,
      },
    ),
  );
}

/**
 * The catalogue a run chooses its models from: for a teammate's isolated
 * run only the providers this computer keeps remote credentials for, else
 * this computer's own. Null when it cannot be read.
 */
export async function loadRunCatalog(context: Pick<TaskRunContext, "remoteRun">): Promise<AgentCatalog | null> {
  try {
    const local = await loadAgentCatalog();
    if (context.remoteRun?.isolated !== true) return local;
    const status = await loadRemoteCredentialsStatus();
    return remoteRunCatalog(local, status.providers ?? []);
  } catch {
    return null;
  }
}

async function runnersFor(context: TaskRunContext, agents: readonly ChoiceAgent[], taskProvider: string | null) {
  return findRunnerCandidates(
    { accountId: context.accountId, userId: context.userId, projectId: context.projectId },
    agents,
    { taskProvider },
  );
}

/** Sends the task to the chosen computer and follows it until it settles. */
async function sendToRunner(
  context: TaskRunContext,
  task: RunTaskRecord,
  choice: Extract<ChoiceResult, { kind: "remote" }>,
  message: string,
): Promise<void> {
  const git = await loadGitSettings(context.projectId).catch(() => ({ enabled: false }));
  const runner = choice.runner as { id: string; label: string; ownerName?: unknown };
  await sendRemoteAgentRun(
    {
      userId: context.userId,
      projectId: context.projectId,
      projectGitEnabled: git.enabled,
      localPath: context.localPath,
    },
    { id: task.id, name: task.name },
    message,
    { id: runner.id, label: runner.label, ownerName: typeof runner.ownerName === "string" ? runner.ownerName : null },
    choice.agentId,
  );
}

function choiceContext(context: TaskRunContext): Omit<ChoiceContext, "agents"> {
  const user = context.userId;
  return {
    userId: user,
    projectId: context.projectId,
    fallbackModel: context.fallbackModel ?? null,
    isolatedRemote: context.remoteRun?.isolated === true,
    loadCatalog: () => loadRunCatalog(context),
    loadPersonalChoices: (agents, userId) => loadAgentUserModels(agents, userId),
    savePersonalChoice: (agentId, userId, choice) => saveAgentUserModel(agentId, userId, choice),
    runnerCandidates: async (agent, provider) =>
      (await runnersFor(context, agent ? [agent] : [], agent ? null : provider)).runners,
    pick: currentRunnerPicker(),
    taskModel: (taskId) => taskModelChoice(taskId, null, user),
    setTaskModel: (taskId, choice) => setTaskModelChoice(taskId, choice, user),
  };
}

async function notifyFinished(context: TaskRunContext, task: RunTaskRecord, column: string, board: ProjectBoard) {
  if (!board.config.notifyByKey[column]) return;
  await addFinishNotice({
    projectId: context.projectId,
    projectName: context.projectName,
    accountId: context.accountId,
    taskId: task.id,
    taskName: task.name,
  });
  await showFinishNotices();
  await notifyAgentTaskFinished(context, task, null).catch(() => undefined);
}

/** The run's reach in this window: the backend, the agent host and the page's runtime state. */
export function taskRunDeps(): QueueDeps {
  const deps: TaskRunDeps = {
    canRunLocally: canRunAgentsLocally,
    today: () => todayText(),
    now: () => Date.now(),
    showError: (text) => toast.error(text),
    loadBoard: (context) => loadProjectBoard(context),
    withBaseBranch: async (context, task, board) => {
      const git = await loadGitSettings(context.projectId);
      if (!git.enabled) return task;
      const gitTasks = board.tasks as unknown as GitTask[];
      const based = effectiveBaseBranch(
        task as unknown as GitTask,
        gitTasks,
        context.gitPrimaryBranch ?? "",
        board.config,
      );
      return { ...task, git_base_branch: based.git_base_branch };
    },
    dependencyBlocker: async (task, board) =>
      taskDependencyError(task as unknown as GitTask, board.tasks as unknown as GitTask[], board.config),
    choose: async (context, task, options) =>
      resolveAgentTurns(
        { ...choiceContext(context), agents: await loadAccountAgents(context.accountId) },
        task,
        options,
      ),
    sendRemote: sendToRunner,
    handOff: (context, task, message) =>
      handTaskToRunner(context, task, message, {
        agents: (runContext) => loadAccountAgents(runContext.accountId),
        taskProvider: (runContext, taskId) => taskModelChoice(taskId, null, runContext.userId)?.provider ?? null,
        pinnedRunner: loadTaskDesktopRunner,
        candidates: runnersFor,
        pick: currentRunnerPicker(),
        send: sendToRunner,
        showError: (text) => toast.error(text),
      }),
    claimExecution: (context, taskId, onLost) =>
      claimManualTaskExecution(taskId, onLost, () => emitTasksChanged(context.projectId)),
    pinRunner: (context, taskId) =>
      context.remoteRun
        ? context.desktopRunnerId
          ? pinTaskRunner(taskId, context.desktopRunnerId)
          : Promise.resolve()
        : pinTaskRunner(taskId, null),
    moveTask: async (context, taskId, column, place) =>
      moveTaskInColumn(context, await loadProjectBoard(context), taskId, column, place),
    work: workInWorktree,
    notifyFinished,
    recordAgentTime: async (context, taskId, elapsedMs) => {
      if (!Number.isFinite(elapsedMs) || elapsedMs <= 0) return;
      try {
        await recordAgentRunTime(context.accountId, taskId, Math.round(elapsedMs));
        emitTasksChanged(context.projectId);
      } catch (failure) {
        const message = failure instanceof Error ? failure.message : "";
        toast.error(
          message
            ? `${context.projectName}: ${message}`
            : translate("workspace.agentTimeFailed", { name: context.projectName }),
        );
      }
    },
    postFailureComment: async (context, task, agentId, message) => {
      if (agentId) await postRunFailureComment(context, task.id, agentId, message);
    },
    setActivity: (context, text) => updateProjectRun(context.projectId, { activity: [text] }),
    ask: askInTaskChat,
    runtime: {
      checkAllowed: checkTaskRunAllowed,
      isTaskRunning,
      isAborted: (projectId, taskId) => isRunAborted(projectId, taskId),
      abort: (projectId, taskId) => void abortTaskRun(projectId, taskId),
      clearAbort: (projectId, taskId) => agentRuntime.clearAborted(projectId, taskId),
      markRunning: markTaskRunning,
      markFinished: markTaskFinished,
      registerContext: (context) => registerProjectContext(context),
      withTaskLock,
    },
  };
  return {
    ...deps,
    queue: {
      isRunning: (projectId) => agentRuntime.state(projectId).queueRunning,
      isProjectAborted: (projectId) => isRunAborted(projectId),
      start: (context) => {
        agentRuntime.clearAborted(context.projectId);
        updateProjectRun(context.projectId, { busy: true, queueRunning: true, queuedTaskIds: [] });
      },
      publishQueued: (projectId, taskIds) => updateProjectRun(projectId, { queuedTaskIds: taskIds }),
      runningTaskIds: (projectId) => agentRuntime.state(projectId).runningTaskIds,
      waitForIdle: waitForProjectIdle,
      withProjectLock,
      stop: (projectId) => agentRuntime.stopQueueState(projectId),
    },
    startInstruction: (task) => startInstruction(task.description),
  };
}

/** Stops one task's run: another computer's through its request, this computer's by its abort mark and session. */
export async function abortTaskRun(projectId: string, taskId: string): Promise<void> {
  const remote = agentRuntime.remoteEntries(projectId).filter((entry) => entry.taskId === taskId);
  await Promise.all(remote.map((entry) => cancelRemoteRun(entry)));
  if (!agentRuntime.isTaskRunningHere(projectId, taskId)) return;
  agentRuntime.markAborted(projectId, taskId);
  const state = agentRuntime.state(projectId);
  const sessionKey = state.sessionKeyByTaskId[taskId] ?? (state.runningTaskId === taskId ? state.sessionKey : null);
  if (sessionKey) await abortAgentSession(sessionKey).catch(() => undefined);
}

/** Stops the project's queue: the running task is stopped, the next ones stay in the queue column. */
export async function interruptProjectQueue(projectId: string): Promise<void> {
  const state = agentRuntime.state(projectId);
  const wasAborted = isRunAborted(projectId);
  await Promise.all(agentRuntime.remoteEntries(projectId).map((entry) => cancelRemoteRun(entry)));
  // Also wakes a queue waiting for the project to be idle.
  agentRuntime.markAborted(projectId);
  const keys = [state.sessionKey, ...Object.values(state.sessionKeyByTaskId)].filter((key): key is string =>
    Boolean(key),
  );
  await Promise.all(keys.map((key) => abortAgentSession(key).catch(() => undefined)));
  if (state.askBusy || state.askSessionKey) await stopAskSession(projectId);
  // A queue loop holding the lock stops its own state when it ends.
  if (!agentRuntime.isProjectLocked(projectId)) agentRuntime.stopQueueState(projectId);
  if (state.queueRunning && !wasAborted) {
    toast.error(translate("workspace.queueInterrupted", { name: state.projectName || translate("common.project") }));
  }
}

/** A task running here whose card moved to a column other than the run column stops. */
export async function stopRunOnColumnLeave(
  projectId: string,
  taskId: string,
  columnKey: string,
  config: Pick<BoardColumnConfig, "run">,
): Promise<void> {
  if (!isTaskRunning(projectId, taskId)) return;
  if (normalizeColumnKey(columnKey) === normalizeColumnKey(config.run)) return;
  await abortTaskRun(projectId, taskId);
}

/** Applies a board-state change of a project with running tasks: cards out of the run column stop their runs. */
export async function stopRunsLeavingRunColumn(accountId: string, projectId: string, states: BoardStates) {
  const running = agentRuntime.state(projectId).runningTaskIds;
  const remote = agentRuntime.remoteEntries(projectId).map((entry) => entry.taskId);
  if (running.length === 0 && remote.length === 0) return;
  const config = buildBoardColumnConfig(await loadAccountColumns(accountId));
  await Promise.all(
    Object.entries(states).map(([taskId, position]) =>
      stopRunOnColumnLeave(projectId, taskId, position.column_id, config),
    ),
  );
}
