import { agentRuntime, isRunAborted, updateProjectRun } from "@/features/agent-runtime";
import { runAgentTurn } from "@/features/agents";
import { loadProjectMcpConfig, mcpActionProtocol } from "@/features/mcp";
import { taskPrototypesForTurn } from "@/features/prototypes";
import { loadAvailableSkills, loadTaskComments, saveAiMessage, type AttachmentScope } from "@/features/tasks";
import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { AgentTurnEntry, SequenceTurn, SequenceTurnResult } from "../model/agentSequence";
import {
  runProjectAgentTurn,
  type LearningRunEnd,
  type PreparedTurn,
  type ProjectRunContext,
  type ProjectTurnRequest,
  type ProjectTurnServices,
} from "../model/projectTurn";
import type { PromptComment, PromptContext } from "../model/promptContext";
import { buildAgentRunInput, projectIsolationFor, turnPurpose, type AgentRunPrototype } from "../model/runInput";
import { runSessionKey } from "../model/sessionKeys";
import { assembleSystemPrompt, buildChatSystemRules, buildTaskSystemRules } from "../model/systemPrompt";
import { buildTaskContext } from "../model/taskContext";
import { buildTurnMessage } from "../model/turnMessage";
import { turnMirrorPatch } from "../model/turnMirror";
import type { TurnAttachments } from "../model/turnAttachments";
import { learningContextPrompt, learningQuery } from "../model/learningContext";
import { loadProjectLearningContext } from "./learningContext";
import { withTaskExecution } from "./taskExecution";
import { loadTurnAttachments } from "./turnAttachments";

const LEARNING_ERROR_LIMIT = 1000;

type ProjectGitSettings = { enabled: boolean; conventionsEnabled: boolean; context: string | null };

async function loadProjectGitSettings(projectId: string): Promise<ProjectGitSettings> {
  const row = dataOrThrow(
    await backendClient
      .from("projects")
      .select("git_enabled, git_conventions_enabled, context")
      .eq("id", projectId)
      .single<{ git_enabled: unknown; git_conventions_enabled: unknown; context: string | null }>(),
  );
  return {
    enabled: row.git_enabled === true,
    conventionsEnabled: row.git_conventions_enabled === true,
    context: row.context,
  };
}

/** Every comment of the task, newest pages first; a page that promises more but is empty is refused. */
async function loadAllComments(scope: AttachmentScope): Promise<PromptComment[]> {
  const pages: PromptComment[][] = [];
  let cursor = null;
  for (;;) {
    const page = await loadTaskComments(scope, cursor);
    if (page.hasMore && page.comments.length === 0) throw new Error(translate("tasks.commentsPageIncomplete"));
    pages.unshift(page.comments);
    if (!page.hasMore || !page.nextCursor) return pages.flat();
    cursor = page.nextCursor;
  }
}

export type TurnExtras = {
  /** The prototypes linked to a task; the creative table's stored versions unless given. */
  prototypes?: (taskId: string) => Promise<AgentRunPrototype[]>;
};

const NO_ATTACHMENTS: TurnAttachments = { attachments: [], images: [] };

async function prepareTurn(
  context: ProjectRunContext,
  request: ProjectTurnRequest,
  folder: string | null,
  extras: TurnExtras,
): Promise<PreparedTurn> {
  const task = request.task;
  const scope = task ? { accountId: context.accountId, projectId: context.projectId, taskId: task.id } : null;
  const [skills, files, comments, git, mcp, prototypes, lessons] = await Promise.all([
    context.userId ? loadAvailableSkills(context.accountId, context.userId, context.projectId) : [],
    scope ? loadTurnAttachments(scope) : NO_ATTACHMENTS,
    scope ? (request.promptComments ?? loadAllComments(scope)) : [],
    loadProjectGitSettings(context.projectId),
    loadProjectMcpConfig(context.accountId, context.projectId),
    task ? (extras.prototypes ?? taskPrototypesForTurn)(task.id) : [],
    // Lessons only help; a turn runs without them when they cannot be read.
    loadProjectLearningContext(context.projectId, learningQuery(request.message, task)).catch(() => []),
  ]);
  // Only another member's request runs under the remote rules, wrapped and on the remote host kind.
  const remote = context.remoteRun?.isolated === true;
  const promptContext: PromptContext | null = task
    ? {
        projectId: context.projectId,
        projectName: context.projectName,
        projectDescription: context.projectDescription,
        projectContext: git.context,
        task,
        boardColumn: task.boardColumn ?? task.status,
        skills: skills.map((skill) => ({ slug: skill.slug, name: skill.name, description: skill.description })),
        attachments: files.attachments,
        comments,
        localPath: folder,
        gitEnabled: git.enabled,
        gitConventionsEnabled: git.conventionsEnabled,
        mode: request.mode,
        agentName: request.agentName?.trim() || null,
        currentUserId: context.userId,
        remote,
      }
    : null;
  const rules = promptContext
    ? buildTaskSystemRules(promptContext)
    : buildChatSystemRules({
        projectName: context.projectName,
        projectDescription: context.projectDescription,
        mode: request.mode,
      });
  const tokenEfficiency = request.capabilityProfile.token_efficiency;
  const turnMessage = buildTurnMessage({
    tokenEfficiency: typeof tokenEfficiency === "number" ? tokenEfficiency : null,
    userMessage: request.message,
    taskContext: promptContext ? buildTaskContext(promptContext) : null,
    skillBodies: request.skillBodies,
    remote,
  });
  const input = buildAgentRunInput({
    sessionKey: request.cliConversationId || runSessionKey(request.sessionKey, { mode: request.mode }),
    message: turnMessage.message,
    promptContext: turnMessage.promptContext,
    cwd: folder,
    systemPrompt: assembleSystemPrompt({
      rules,
      lessons: learningContextPrompt(lessons),
      provider: request.provider,
      model: request.model,
      mcpProtocol: mcpActionProtocol(mcp.specs),
    }),
    capabilityProfile: request.capabilityProfile,
    qualityReview: request.qualityReview,
    agentId: request.agentId,
    taskId: task?.id ?? null,
    skillBodies: request.skillBodies,
    provider: request.provider,
    model: request.model,
    images: files.images,
    prototypes,
    mode: request.mode,
    mcpServers: mcp.specs,
    remote,
    gitEnabled: git.enabled,
    isolation: projectIsolationFor(context.userId, context.projectId),
    accountId: context.accountId,
    projectId: context.projectId,
  });
  return {
    purpose: turnPurpose(task?.id, request.mode),
    input,
    mcpSpecs: mcp.specs,
    lessons: lessons.map(({ id, revision, title }) => ({ id, revision, title })),
  };
}

async function startLearningRun(run: Parameters<ProjectTurnServices["startLearningRun"]>[0]): Promise<string | null> {
  const row = dataOrThrow(
    await backendClient
      .from("project_learning_runs")
      .insert({
        account_id: run.accountId,
        project_id: run.projectId,
        task_id: run.taskId,
        agent_id: run.agentId,
        provider: run.provider,
        model: run.model,
        difficulty: run.difficulty,
        lessons: run.lessons,
      })
      .select("id")
      .single<{ id: string }>(),
  );
  return row.id;
}

async function finishLearningRun(id: string, end: LearningRunEnd): Promise<void> {
  dataOrThrow(
    await backendClient
      .from("project_learning_runs")
      .update({
        status: end.status,
        finished_at: new Date().toISOString(),
        ...(end.usage ? { usage: end.usage } : {}),
        ...(end.corrections !== undefined ? { corrections: end.corrections } : {}),
        ...(end.error ? { error: end.error.slice(0, LEARNING_ERROR_LIMIT) } : {}),
      })
      .eq("id", id)
      .eq("status", "running"),
  );
}

/** The services a turn runs with in this window: the backend, the agent host and the runtime state. */
export function projectTurnServices(
  context: ProjectRunContext,
  target: { taskId: string | null; mode: ProjectTurnRequest["mode"] },
  extras: TurnExtras = {},
): ProjectTurnServices {
  return {
    saveMessage: saveAiMessage,
    prepare: (runContext, request, folder) => prepareTurn(runContext, request, folder, extras),
    startLearningRun,
    finishLearningRun,
    sendTurn: (purpose, input, onEvent) => {
      const turn = () => runAgentTurn(input, onEvent);
      if (!target.taskId) return turn();
      const isAborted = () => isRunAborted(context.projectId, target.taskId ?? undefined);
      return withTaskExecution({ taskId: target.taskId, operation: purpose, isAborted }, turn);
    },
    mirror: (view) =>
      updateProjectRun(context.projectId, turnMirrorPatch(agentRuntime.state(context.projectId), target, view)),
    isAborted: () => isRunAborted(context.projectId, target.taskId ?? undefined),
  };
}

export type SequenceTurnBase = Omit<
  ProjectTurnRequest,
  | "cliConversationId"
  | "message"
  | "persistUserMessage"
  | "provider"
  | "model"
  | "agentId"
  | "agentName"
  | "agentAvatar"
  | "skillBodies"
  | "capabilityProfile"
  | "qualityReview"
> & { requestMessage: string };

/** The `runTurn` of a sequence: each agent's turn as a recorded project turn; only the first records the request. */
export function sequenceTurnRunner(
  context: ProjectRunContext,
  base: SequenceTurnBase,
  services: ProjectTurnServices,
): (turn: SequenceTurn) => Promise<SequenceTurnResult> {
  const { requestMessage, ...shared } = base;
  return (turn) => {
    const entry: AgentTurnEntry = turn.entry;
    return runProjectAgentTurn(
      context,
      {
        ...shared,
        cliConversationId: turn.cliConversationId,
        message: turn.message,
        persistUserMessage: turn.recordsUserMessage ? shared.visibleMessage?.trim() || requestMessage : false,
        onUserMessageSaved: turn.recordsUserMessage ? shared.onUserMessageSaved : undefined,
        provider: entry.provider,
        model: entry.model,
        agentId: entry.id,
        agentName: entry.name,
        agentAvatar: entry.avatar ?? null,
        skillBodies: entry.skillBodies,
        capabilityProfile: entry.capabilityProfile,
        qualityReview: entry.qualityReview,
      },
      services,
    );
  };
}
