import type { AgentTurnEntry } from "@/features/agent-runs";
import {
  mentionedAgents,
  rankAgentsForTask,
  requireModelInCatalog,
  resolveAgentModel,
  type AgentCatalog,
  type ModelChoice,
  type ModelResolution,
} from "@/features/agents";
import type { PickerAnswer, PickerRequest, PickReason, RunnerCandidate } from "@/features/runners";
import { parseMentions } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";

/** An agent as the choice reads it (an `agents` row with its skills). */
export type ChoiceAgent = {
  id: string;
  name: string;
  avatar?: string | null;
  provider?: string | null;
  model?: string | null;
  skills?: readonly { id: string; slug?: string | null; body?: unknown; origin?: unknown; name?: string | null }[];
  capability_profile?: unknown;
  quality_review_max_corrections?: number | null;
};

/** The task as the choice reads it. */
export type ChoiceTask = {
  id: string;
  name: string;
  description?: string | null;
  agent_ids?: readonly string[] | null;
  agents?: readonly { id: string }[] | null;
  skillIds?: readonly string[];
};

export type { PickerAnswer, PickerRequest, PickReason, RunnerCandidate } from "@/features/runners";

export type ChoiceResult =
  | { kind: "local"; turns: AgentTurnEntry[] }
  | { kind: "remote"; runner: RunnerCandidate; agentId: string | null }
  | { kind: "none"; mentioned?: boolean; reason?: string }
  | { kind: "cancelled" };

/** What the choice needs from this computer and the backend. */
export type ChoiceContext = {
  userId: string | null;
  projectId: string;
  /** The account's agents. */
  agents: readonly ChoiceAgent[];
  fallbackModel?: ModelChoice | null;
  /** An isolated run for a teammate: only providers with remote credentials. */
  isolatedRemote?: boolean;
  loadCatalog: () => Promise<AgentCatalog | null>;
  loadPersonalChoices: (agents: readonly ChoiceAgent[], userId: string) => Promise<Record<string, ModelChoice>>;
  savePersonalChoice: (agentId: string, userId: string, choice: ModelChoice) => Promise<void>;
  /** The computers that could run this agent (or, without one, this provider) instead. */
  runnerCandidates: (agent: ChoiceAgent | null, providerId: string) => Promise<RunnerCandidate[]>;
  pick: ((request: PickerRequest) => Promise<PickerAnswer>) | null;
  taskModel: (taskId: string) => ModelChoice | null;
  setTaskModel: (taskId: string, choice: ModelChoice) => void;
};

export type ChoiceOptions = {
  message?: string;
  agentId?: string | null;
  interactive?: boolean;
  allowRemote?: boolean;
  pipeline?: boolean;
};

const UNAVAILABLE_CATALOG: AgentCatalog = { available: false, providers: [] };

export function completeChoice(choice: Partial<ModelChoice> | null | undefined): ModelChoice | null {
  const provider = choice?.provider?.trim() ?? "";
  const model = choice?.model?.trim() ?? "";
  return provider && model ? { provider, model } : null;
}

/** Whether the catalogue lists this model of a usable provider. */
export function catalogHasModel(catalog: AgentCatalog | null | undefined, choice: ModelChoice): boolean {
  const resolution: ModelResolution = { ok: true, source: "user", model: choice };
  return requireModelInCatalog(resolution, catalog).ok;
}

/** Which agents take part: an explicit one, the ones a message mentions, else the task's own, best suited first. */
export function taskAgentsFor(
  agents: readonly ChoiceAgent[],
  task: ChoiceTask,
  options: { message?: string; agentId?: string | null },
): { agents: ChoiceAgent[]; mentioned: boolean } {
  if (options.agentId) return { agents: agents.filter((agent) => agent.id === options.agentId), mentioned: true };
  const message = options.message ?? "";
  if (parseMentions(message).length > 0) return { agents: mentionedAgents(agents, message), mentioned: true };
  const ids = new Set(task.agent_ids?.length ? task.agent_ids : (task.agents ?? []).map((agent) => agent.id));
  return {
    agents: rankAgentsForTask(
      agents.filter((agent) => ids.has(agent.id)),
      task,
    ),
    mentioned: false,
  };
}

function skillBodiesOf(agent: ChoiceAgent): AgentTurnEntry["skillBodies"] {
  return (agent.skills ?? []).flatMap((skill) => {
    const slug = skill.slug?.trim();
    if (!slug) return [];
    const local = skill.origin === "local";
    return [{ slug, body: local || typeof skill.body !== "string" ? "" : skill.body, local }];
  });
}

export function turnEntryOf(agent: ChoiceAgent, model: ModelChoice): AgentTurnEntry {
  const profile = agent.capability_profile;
  return {
    id: agent.id,
    name: agent.name.trim() || translate("agentPrompt.agentFallback"),
    avatar: agent.avatar ?? null,
    provider: model.provider,
    model: model.model,
    skillBodies: skillBodiesOf(agent),
    capabilityProfile: profile && typeof profile === "object" ? (profile as Record<string, unknown>) : {},
    qualityReview: agent.quality_review_max_corrections ?? null,
  };
}

/**
 * The turn of the agent a chat message mentions first: it answers in its own
 * name, with the user's model for it, else its own, else the chat's. Null
 * when the message names none of the account's agents.
 */
export function mentionTurnEntry(
  agents: readonly ChoiceAgent[],
  message: string,
  personal: Readonly<Record<string, ModelChoice>>,
  fallback: ModelChoice,
): AgentTurnEntry | null {
  const [agent] = mentionedAgents(agents, message);
  if (!agent) return null;
  const own = completeChoice({ provider: agent.provider ?? "", model: agent.model ?? "" });
  return turnEntryOf(agent, completeChoice(personal[agent.id]) ?? own ?? fallback);
}

function fallbackEntry(model: ModelChoice): AgentTurnEntry {
  return {
    id: null,
    name: translate("agentPrompt.agentFallback"),
    provider: model.provider,
    model: model.model,
    skillBodies: [],
    capabilityProfile: {},
  };
}

function waitingText(agent: ChoiceAgent, personal: ModelChoice | undefined): string {
  const choice = completeChoice(personal) ?? { provider: agent.provider ?? "", model: agent.model ?? "" };
  return translate("agentModels.waitingForModel", { name: agent.name, model: `${choice.provider}/${choice.model}` });
}

function errorMessage(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

function isInteractive(context: ChoiceContext, options: ChoiceOptions): boolean {
  return options.interactive !== false && context.pick !== null;
}

async function pickForAgent(
  context: ChoiceContext,
  options: ChoiceOptions,
  agent: ChoiceAgent,
  personal: ModelChoice | undefined,
  reason: PickReason,
  catalog: AgentCatalog | null,
): Promise<ModelChoice | Exclude<ChoiceResult, { kind: "local" }>> {
  const provider = completeChoice(personal)?.provider ?? agent.provider?.trim() ?? "";
  const allowRemote = options.allowRemote !== false;
  const runners = allowRemote && provider ? await context.runnerCandidates(agent, provider) : [];
  const answer = await context.pick!({
    agent: {
      id: agent.id,
      name: agent.name,
      avatar: agent.avatar ?? null,
      provider: agent.provider ?? "",
      model: agent.model ?? "",
    },
    initial: completeChoice(personal),
    reason,
    catalog: catalog ?? UNAVAILABLE_CATALOG,
    runners,
    provider: allowRemote ? provider || null : null,
  });
  if (!answer) return { kind: "cancelled" };
  if (answer.kind === "runner") return { kind: "remote", runner: answer.runner, agentId: agent.id };
  if (!catalogHasModel(catalog, answer.model)) return { kind: "none", reason: waitingText(agent, personal) };
  if (answer.remember && context.userId) {
    try {
      await context.savePersonalChoice(agent.id, context.userId, answer.model);
    } catch (failure) {
      return { kind: "none", reason: errorMessage(failure) || translate("agentModels.saveFailed") };
    }
  }
  return answer.model;
}

/**
 * The agents and models a task's turn runs with on this computer, or the
 * other computer it goes to, or why nothing can run.
 */
export async function resolveAgentTurns(
  context: ChoiceContext,
  task: ChoiceTask,
  options: ChoiceOptions = {},
): Promise<ChoiceResult> {
  const chosen = taskAgentsFor(context.agents, task, options);
  if (chosen.agents.length === 0) {
    return chosen.mentioned ? { kind: "none", mentioned: true } : resolveFallbackTurn(context, task, options);
  }
  const interactive = isInteractive(context, options);
  let catalog: AgentCatalog | null;
  let personal: Record<string, ModelChoice>;
  try {
    [catalog, personal] = await Promise.all([
      context.loadCatalog(),
      context.userId ? context.loadPersonalChoices(chosen.agents, context.userId) : Promise.resolve({}),
    ]);
  } catch (failure) {
    return { kind: "none", reason: `${translate("agentModels.loadFailed")}: ${errorMessage(failure)}` };
  }
  const agents = options.pipeline === false ? chosen.agents.slice(0, 1) : chosen.agents;
  const turns: AgentTurnEntry[] = [];
  for (const agent of agents) {
    const own = personal[agent.id];
    const resolution = requireModelInCatalog(
      resolveAgentModel({ provider: agent.provider ?? "", model: agent.model ?? "" }, own, catalog),
      catalog,
    );
    if (resolution.ok) {
      turns.push(turnEntryOf(agent, resolution.model));
      continue;
    }
    if (!interactive) return { kind: "none", reason: waitingText(agent, own) };
    const picked = await pickForAgent(context, options, agent, own, resolution.reason, catalog);
    if ("kind" in picked) return picked;
    turns.push(turnEntryOf(agent, picked));
  }
  return turns.length ? { kind: "local", turns } : { kind: "none" };
}

/** A task without agents: its own model choice, the context's, else the catalogue default. */
export async function resolveFallbackTurn(
  context: ChoiceContext,
  task: ChoiceTask,
  options: ChoiceOptions = {},
): Promise<ChoiceResult> {
  const catalog = await context.loadCatalog().catch(() => null);
  const model =
    context.taskModel(task.id) ??
    completeChoice(context.fallbackModel) ??
    completeChoice({ provider: catalog?.defaultProvider ?? "", model: catalog?.defaultModel ?? "" });
  if (!model) return { kind: "none" };
  const remoteRun = context.isolatedRemote === true;
  if ((!remoteRun && !catalog?.available) || catalogHasModel(catalog, model)) {
    return { kind: "local", turns: [fallbackEntry(model)] };
  }
  if (!catalog || !isInteractive(context, options) || options.allowRemote === false) return { kind: "none" };
  const answer = await context.pick!({
    agent: null,
    initial: model,
    reason: "provider-missing",
    catalog,
    runners: await context.runnerCandidates(null, model.provider),
    provider: model.provider,
  });
  if (!answer) return { kind: "cancelled" };
  if (answer.kind === "runner") return { kind: "remote", runner: answer.runner, agentId: null };
  if (answer.remember) context.setTaskModel(task.id, answer.model);
  return { kind: "local", turns: [fallbackEntry(answer.model)] };
}

/** The text shown when no agent can run the task. */
export function agentChoiceHint(projectName: string, task: ChoiceTask, options: { mentioned?: boolean }): string {
  const name = projectName;
  if (options.mentioned) return translate("workspace.mentionConfiguredAgent", { name });
  const hasAgents = (task.agent_ids?.length ?? 0) > 0 || (task.agents?.length ?? 0) > 0;
  return translate(hasAgents ? "workspace.configureAssignedAgent" : "workspace.selectTaskModel", { name });
}
