import {
  applyAgentEvent,
  cleanAgentErrorText,
  normalizeUsage,
  withTokenLine,
  type ActivityStep,
  type AgentEvent,
  type TokenUsage,
} from "@/features/agents";
import { extractMcpActions } from "@/features/mcp";
import type { MessageSender, NewAiMessage, TaskRecord } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import type { PromptComment, RunMode } from "./promptContext";
import type { TurnPurpose } from "./runInput";
import type { SkillBody } from "./turnMessage";
import { isWriteTool } from "./workVerification";

/** Who and where a turn runs for. */
export type ProjectRunContext = {
  accountId: string;
  userId: string | null;
  projectId: string;
  projectName: string;
  projectDescription: string | null;
  localPath: string | null;
  /** The signed-in person, recorded as the sender of the user message. */
  sender: MessageSender | null;
  /**
   * A run served on this computer for a request from elsewhere: the request is
   * recorded as the requester's; isolated when the requester is another member.
   */
  remoteRun?: { requester: MessageSender | null; isolated: boolean } | null;
};

export type TurnTask = TaskRecord & { git_branch?: string | null };

export type ProjectTurnRequest = {
  /** The AI chat the turn is recorded in. */
  sessionKey: string;
  cliConversationId?: string | null;
  message: string;
  visibleMessage?: string | null;
  /** false: record nothing; a text: record that text; otherwise the message. */
  persistUserMessage?: false | string;
  onUserMessageSaved?: () => void;
  task: TurnTask | null;
  promptComments?: PromptComment[];
  skillBodies: SkillBody[];
  provider: string;
  model: string;
  mode: RunMode;
  cwd?: string | null;
  agentId?: string | null;
  agentName?: string | null;
  agentAvatar?: string | null;
  capabilityProfile: Record<string, unknown>;
  qualityReview?: unknown;
};

export type TurnResult = { content: string; usedWriteTools: boolean };

export type TurnLesson = { id: string; revision: number; title: string };

/** What the prompt of a turn was built into. */
export type PreparedTurn = {
  purpose: TurnPurpose;
  input: Record<string, unknown>;
  mcpSpecs: ReadonlyArray<{ id: string }>;
  lessons: TurnLesson[];
};

export type LearningRunEnd = {
  status: "completed" | "failed" | "cancelled";
  usage?: TokenUsage;
  corrections?: number;
  error?: string;
};

/** What one turn shows while it runs; null clears the text and the steps. */
export type TurnView = {
  sessionKey: string;
  agentName: string;
  agentAvatar: string | null;
  text: string;
  steps: ActivityStep[];
};

export type ProjectTurnServices = {
  saveMessage: (message: NewAiMessage) => Promise<unknown>;
  prepare: (context: ProjectRunContext, request: ProjectTurnRequest, folder: string | null) => Promise<PreparedTurn>;
  startLearningRun: (run: {
    accountId: string;
    projectId: string;
    userId: string | null;
    taskId: string;
    agentId: string | null;
    provider: string;
    model: string;
    difficulty: string | null;
    lessons: TurnLesson[];
  }) => Promise<string | null>;
  finishLearningRun: (id: string, end: LearningRunEnd) => Promise<void>;
  /** The tracked agent turn: resolves with the reply text, rejects with the failure. */
  sendTurn: (
    purpose: TurnPurpose,
    input: Record<string, unknown>,
    onEvent: (event: AgentEvent) => void,
  ) => Promise<string>;
  mirror: (view: TurnView | null) => void;
  isAborted: () => boolean;
};

const ZERO_USAGE: TokenUsage = { input: 0, output: 0, cacheRead: 0, cacheWrite: 0, totalTokens: 0, cost: 0 };
const ERROR_STEP_LABEL = "pi error";

function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

function withoutAbsent(record: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(record).filter(([, value]) => value !== undefined && value !== null && value !== ""),
  );
}

/** Saves the user's message unless the request says not to. */
async function recordUserMessage(
  context: ProjectRunContext,
  request: ProjectTurnRequest,
  services: ProjectTurnServices,
): Promise<void> {
  if (request.persistUserMessage === false) return;
  const visible = request.visibleMessage?.trim();
  const content =
    typeof request.persistUserMessage === "string" ? request.persistUserMessage : visible || request.message;
  await services.saveMessage({
    chatId: request.sessionKey,
    role: "user",
    content,
    metadata: visible ? { technical_request: request.message } : null,
    sender: context.remoteRun?.requester ?? context.sender,
  });
  request.onUserMessageSaved?.();
}

/** Assistant messages saved one after the other; after a failed save nothing more is saved. */
function messageQueue(services: ProjectTurnServices) {
  let chain: Promise<void> = Promise.resolve();
  let failure: unknown = null;
  return {
    push(message: NewAiMessage) {
      chain = chain.then(async () => {
        if (failure !== null) return;
        try {
          await services.saveMessage(message);
        } catch (error) {
          failure = error;
        }
      });
    },
    async settled(): Promise<unknown> {
      await chain;
      return failure;
    },
  };
}

/** The state one turn builds from its events. */
class TurnProgress {
  /** The streamed text as it came; `text` is it cleaned of transport noise. */
  private raw = "";
  text = "";
  steps: ActivityStep[] = [];
  allSteps: ActivityStep[] = [];
  usage: TokenUsage | null = null;
  usedWriteTools = false;
  capability: Record<string, unknown> | null = null;
  reply = "";

  apply(event: AgentEvent, flush: () => void): boolean {
    const type = event.type ?? "";
    if (type === "capability_trace") this.capability = asRecord(event.result) ?? this.capability;
    const usage = normalizeUsage(event.usage);
    if (usage) this.usage = usage;
    if (type === "tool_execution_end" && !event.isError && isWriteTool(event.toolName)) this.usedWriteTools = true;
    if (type === "message_start") {
      flush();
      this.raw = "";
      this.text = "";
      return true;
    }
    if (type === "text_delta") {
      if (typeof event.text !== "string" || !event.text) return false;
      this.raw += event.text;
      this.text = cleanAgentErrorText(this.raw);
      return true;
    }
    if (type === "final") return this.applyFinal(event, flush);
    if (type === "done") return false;
    const steps = applyAgentEvent(this.steps, event);
    if (sameSteps(steps, this.steps)) return false;
    this.steps = steps;
    this.allSteps = mergeSteps(this.allSteps, steps);
    return true;
  }

  private applyFinal(event: AgentEvent, flush: () => void): boolean {
    const final = typeof event.text === "string" ? cleanAgentErrorText(event.text) : "";
    if (!final || final === this.text.trim()) return false;
    flush();
    this.raw = final;
    this.text = final;
    return true;
  }
}

function asRecord(value: unknown): Record<string, unknown> | null {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function sameSteps(a: readonly ActivityStep[], b: readonly ActivityStep[]): boolean {
  return a.length === b.length && a.every((step, index) => JSON.stringify(step) === JSON.stringify(b[index]));
}

/** Every step the turn showed, the latest version of each. */
function mergeSteps(all: readonly ActivityStep[], current: readonly ActivityStep[]): ActivityStep[] {
  const merged = [...all];
  for (const step of current) {
    const index = merged.findIndex((existing) => existing === step || (step.id && existing.id === step.id));
    if (index < 0) merged.push(step);
    else merged[index] = step;
  }
  return merged;
}

function lastSucceededStep(steps: readonly ActivityStep[]): ActivityStep | undefined {
  return [...steps].reverse().find((step) => !step.isError);
}

function finalContent(text: string, steps: readonly ActivityStep[]): string {
  if (text) return text;
  const lastError = [...steps].reverse().find((step) => step.isError && step.detail);
  return lastError?.detail || steps.at(-1)?.label || translate("workspace.agentCompletedTask");
}

/**
 * One agent turn recorded in the project's AI chat: the user's message, every
 * message the agent closed with its steps, and the final answer with usage,
 * lessons and follow-up actions; shown live in the agent runtime while it runs.
 */
export async function runProjectAgentTurn(
  context: ProjectRunContext,
  request: ProjectTurnRequest,
  services: ProjectTurnServices,
): Promise<TurnResult> {
  const folder = request.cwd || context.localPath || null;
  const agentName = request.agentName?.trim() || translate("agentPrompt.agentFallback");
  await recordUserMessage(context, request, services);
  const prepared = await services.prepare(context, request, folder);
  const learningRunId = await startLearning(context, request, prepared, services);

  const baseMetadata = withoutAbsent({
    project_lessons: prepared.lessons.length ? prepared.lessons : undefined,
    learning_run_id: learningRunId,
    agent_id: request.agentId,
    agent_name: agentName,
    agent_avatar: request.agentAvatar,
    ...(request.provider && request.model ? { agent_provider: request.provider, agent_model: request.model } : {}),
  });
  const progress = new TurnProgress();
  const queue = messageQueue(services);
  const visible = (text: string) => extractMcpActions(text, prepared.mcpSpecs).content;
  const mirror = () =>
    services.mirror({
      sessionKey: request.sessionKey,
      agentName,
      agentAvatar: request.agentAvatar ?? null,
      text: visible(progress.text),
      steps: progress.steps,
    });
  const flush = () => {
    if (!progress.text.trim()) return;
    const { content } = extractMcpActions(progress.text, prepared.mcpSpecs);
    queue.push({
      chatId: request.sessionKey,
      role: "assistant",
      content,
      metadata: {
        ...baseMetadata,
        thoughts: progress.steps,
        usage: ZERO_USAGE,
        capability: progress.capability ?? undefined,
      },
    });
    progress.steps = [];
  };

  mirror();
  try {
    progress.reply = await services.sendTurn(prepared.purpose, prepared.input, (event) => {
      if (progress.apply(event, flush)) mirror();
    });
    const saveFailure = await queue.settled();
    if (saveFailure !== null) throw saveFailure;
    const text = progress.text.trim() || cleanAgentErrorText(progress.reply);
    const hasToolResult = progress.allSteps.some((step) => step.kind === "tool" && !step.isError);
    if (!text && !hasToolResult) throw new Error(translate("workspace.agentNoResult"));
    const usage = progress.usage ?? ZERO_USAGE;
    const { content, metadata: mcp } = extractMcpActions(finalContent(text, progress.allSteps), prepared.mcpSpecs);
    await services.saveMessage({
      chatId: request.sessionKey,
      role: "assistant",
      content: withTokenLine(content, usage),
      metadata: withoutAbsent({
        ...baseMetadata,
        thoughts: progress.steps,
        usage,
        capability: progress.capability ?? undefined,
        ...(mcp ?? {}),
      }),
    });
    const corrections = progress.capability?.corrections;
    await endLearning(services, learningRunId, {
      status: "completed",
      ...(progress.usage ? { usage: progress.usage } : {}),
      ...(typeof corrections === "number" ? { corrections } : {}),
    });
    return { content, usedWriteTools: progress.usedWriteTools };
  } catch (failure) {
    await queue.settled();
    const message = errorText(failure);
    await endLearning(services, learningRunId, {
      status: request.task && services.isAborted() ? "cancelled" : "failed",
      ...(progress.usage ? { usage: progress.usage } : {}),
      error: message,
    });
    const steps = [
      ...progress.steps,
      { kind: "status" as const, label: ERROR_STEP_LABEL, detail: message, isError: true },
    ];
    const partial = visible(progress.text).trim() || lastSucceededStep(progress.allSteps)?.label || "";
    await services
      .saveMessage({
        chatId: request.sessionKey,
        role: "assistant",
        content: [partial, message].filter(Boolean).join("\n\n"),
        metadata: { ...baseMetadata, thoughts: steps, usage: progress.usage ?? ZERO_USAGE },
      })
      .catch(() => undefined);
    throw failure;
  } finally {
    services.mirror(null);
  }
}

async function startLearning(
  context: ProjectRunContext,
  request: ProjectTurnRequest,
  prepared: PreparedTurn,
  services: ProjectTurnServices,
): Promise<string | null> {
  if (!request.task || request.mode === "ask" || !request.provider || !request.model) return null;
  // The learning record must never keep the agent from working.
  return services
    .startLearningRun({
      accountId: context.accountId,
      projectId: context.projectId,
      userId: context.userId,
      taskId: request.task.id,
      agentId: request.agentId ?? null,
      provider: request.provider,
      model: request.model,
      difficulty: request.task.difficulty ?? null,
      lessons: prepared.lessons,
    })
    .catch(() => null);
}

async function endLearning(services: ProjectTurnServices, id: string | null, end: LearningRunEnd): Promise<void> {
  if (!id) return;
  await services.finishLearningRun(id, end).catch(() => undefined);
}
