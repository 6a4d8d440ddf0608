// A project chat turn without task, and the reset of a task's agent work.
import {
  agentRuntime,
  checkTaskRunAllowed,
  isTaskRunning,
  registerProjectContext,
  runAskTurn,
  updateProjectRun,
  withProjectLock,
  withTaskLock,
} from "@/features/agent-runtime";
import {
  projectGeneralChat,
  projectTurnServices,
  runProjectAgentTurn,
  type AgentTurnEntry,
  type ProjectTurnRequest,
} from "@/features/agent-runs";
import { loadAccountAgents, loadAgentUserModels, mentionedAgents, type ModelChoice } from "@/features/agents";
import { cleanupTaskWorktree, clearTaskMergedMark, gitDeleteBranch, gitSnapshot, taskBranchName } from "@/features/git";
import { emitTasksChanged, parseMentions, resetTaskAgentContext, type AiChat } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { completeChoice, mentionTurnEntry } from "../model/agentChoice";
import type { TaskRunContext } from "../model/taskRun";
import { loadGitSettings, loadRunCatalog, runContextOf, taskRunDeps } from "./runServices";

export type ChatMode = "agent" | "ask";

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message.trim() : "";
}

function turnRequest(
  chatId: string,
  message: string,
  entry: AgentTurnEntry,
  mode: ChatMode,
  extra: Partial<ProjectTurnRequest>,
): ProjectTurnRequest {
  return {
    sessionKey: chatId,
    cliConversationId: mode === "ask" ? `${chatId}:ask` : chatId,
    message,
    task: null,
    skillBodies: entry.skillBodies,
    provider: entry.provider,
    model: entry.model,
    mode,
    agentId: entry.id,
    agentName: entry.name,
    agentAvatar: entry.avatar ?? null,
    capabilityProfile: entry.capabilityProfile,
    qualityReview: entry.qualityReview,
    ...extra,
  };
}

/** The account's agent a message mentions first, with the user's model choice for it. */
async function mentionedAgentEntry(
  context: TaskRunContext,
  message: string,
  fallback: ModelChoice,
): Promise<AgentTurnEntry | null> {
  if (parseMentions(message).length === 0) return null;
  const agents = await loadAccountAgents(context.accountId);
  const first = mentionedAgents(agents, message).slice(0, 1);
  const personal = first.length ? await loadAgentUserModels(first, context.userId).catch(() => ({})) : {};
  return mentionTurnEntry(agents, message, personal, fallback);
}

/**
 * A turn without task in a project chat (the general one unless another is
 * given), with the context's model or the catalogue's default.
 */
export async function runProjectChat(
  context: TaskRunContext,
  message: string,
  skillBodies: AgentTurnEntry["skillBodies"],
  mode: ChatMode,
  chosenChat: AiChat | null = null,
): Promise<void> {
  const { projectId } = context;
  const name = context.projectName;
  const allowed = checkTaskRunAllowed(projectId, mode);
  if (!allowed.ok) return void toast.error(allowed.reason);
  try {
    const catalog = await loadRunCatalog(context);
    const model =
      completeChoice(context.fallbackModel) ??
      completeChoice({ provider: catalog?.defaultProvider ?? "", model: catalog?.defaultModel ?? "" });
    if (!model) return void toast.error(translate("workspace.selectTaskModel", { name }));
    const chat = chosenChat ?? (await projectGeneralChat(context));
    const runContext = await runContextOf(context);
    const entry: AgentTurnEntry = (await mentionedAgentEntry(context, message, model)) ?? {
      id: null,
      name: translate("agentPrompt.agentFallback"),
      ...model,
      skillBodies,
      capabilityProfile: {},
    };
    const turn = () =>
      runProjectAgentTurn(
        runContext,
        turnRequest(chat.id, message, entry, mode, { cwd: context.localPath ?? null }),
        projectTurnServices(runContext, { taskId: null, mode }),
      );
    if (mode === "ask") {
      await runAskTurn({ projectId, sessionKey: `${chat.id}:ask`, agentName: entry.name }, turn);
      return;
    }
    registerProjectContext(context);
    updateProjectRun(projectId, { busy: true });
    try {
      await withProjectLock(projectId, async () => {
        agentRuntime.clearAborted(projectId);
        await turn();
      });
    } finally {
      updateProjectRun(projectId, {
        busy: false,
        queueRunning: false,
        runningTaskId: null,
        runningTaskIds: [],
        sessionKey: null,
        runningAgentName: null,
        runningAgentAvatar: null,
      });
    }
  } catch (failure) {
    toast.error(failureText(failure) || translate("workspace.agentErrorOn", { name }));
  }
}

function withoutTask<T>(entries: Record<string, T>, taskId: string): Record<string, T> {
  const { [taskId]: _dropped, ...others } = entries;
  return others;
}

/** Discards a task's branch, worktree and agent context, so that its next run starts afresh. */
export async function resetTaskAgentWork(context: TaskRunContext, taskId: string): Promise<void> {
  const { projectId } = context;
  const refuseWhileRunning = () => {
    if (isTaskRunning(projectId, taskId)) throw new Error(translate("workspace.stopTaskFirst"));
  };
  refuseWhileRunning();
  await withTaskLock(projectId, taskId, async () => {
    refuseWhileRunning();
    const deps = taskRunDeps();
    const board = await deps.loadBoard(context);
    const task = board.tasks.find((entry) => entry.id === taskId);
    if (!task) throw new Error(translate("tasks.missingContext"));
    const git = await loadGitSettings(projectId);
    const branch = git.enabled
      ? task.git_branch?.trim() || taskBranchName(task.id, task.name, git.conventionsEnabled)
      : "";
    if (branch) {
      const folder = context.localPath?.trim();
      if (!folder || !deps.canRunLocally()) {
        throw new Error(translate("workspace.needLocalFolder", { name: task.name }));
      }
      // A branch the task never made is nothing to delete.
      await gitDeleteBranch(folder, branch).catch(() => undefined);
      await cleanupTaskWorktree(folder, task.id, { force: true });
      await gitSnapshot(folder).catch(() => undefined);
    }
    await resetTaskAgentContext({ accountId: context.accountId, projectId, taskId });
    clearTaskMergedMark(taskId);
    emitTasksChanged(projectId);
    const state = agentRuntime.state(projectId);
    updateProjectRun(projectId, {
      streamingByTaskId: withoutTask(state.streamingByTaskId, taskId),
      thoughtsByTaskId: withoutTask(state.thoughtsByTaskId, taskId),
      sessionKeyByTaskId: withoutTask(state.sessionKeyByTaskId, taskId),
    });
  });
}
