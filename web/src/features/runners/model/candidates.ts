// Which computers could run a task's agents instead of this one: the rules
// of the candidate list the runner picker shows.
import { agentProviderFor, runnerCanRunAgent, type AgentUserModel, type ModelChoice } from "@/features/agents";
import { mayUseRunnerOf, type DesktopRunnerEntry } from "./runners";

export type CandidateAgent = { id: string; name: string; provider?: string | null; model?: string | null };

export type RunnerCandidateModel = { agentName: string; provider: string; model: string };

/** A computer as the runner picker shows it. */
export type DesktopRunnerCandidate = {
  id: string;
  label: string;
  platform: string | null;
  ownerName: string;
  deviceId: string;
  models: RunnerCandidateModel[];
};

export type CandidateInput = {
  userId: string | null;
  projectId: string;
  agents: readonly CandidateAgent[];
  /** Every user's model choices of these agents. */
  bindings: readonly AgentUserModel[];
  grantedOwnerIds: readonly string[];
  runners: readonly DesktopRunnerEntry[];
  taskProvider?: string | null;
  isThisDevice: (deviceId: string) => boolean;
  /** How the user's own computer is named in place of its owner. */
  ownComputerName: string;
};

function bindingOf(bindings: readonly AgentUserModel[], agentId: string, userId: string | null) {
  return bindings.find((row) => row.agent_id === agentId && row.user_id === userId) ?? null;
}

function agentOwnChoice(agent: CandidateAgent): Partial<ModelChoice> {
  return { provider: agent.provider ?? "", model: agent.model ?? "" };
}

/** The model an agent would run with on a computer of this owner: the owner's own choice, else the agent's. */
function modelForOwner(agent: CandidateAgent, bindings: readonly AgentUserModel[], ownerId: string): ModelChoice {
  const binding = bindingOf(bindings, agent.id, ownerId);
  const provider = binding?.provider.trim() ?? "";
  const model = binding?.model.trim() ?? "";
  if (provider && model) return { provider, model };
  return { provider: agent.provider?.trim() ?? "", model: agent.model?.trim() ?? "" };
}

/** The provider sought: the first agent's for the user, else the task's own. */
export function candidateProvider(input: Pick<CandidateInput, "agents" | "bindings" | "userId" | "taskProvider">) {
  const [first] = input.agents;
  if (!first) return input.taskProvider?.trim() ?? "";
  return agentProviderFor(agentOwnChoice(first), bindingOf(input.bindings, first.id, input.userId));
}

function offers(runner: DesktopRunnerEntry, provider: string): boolean {
  return runner.providers.some((entry) => entry.trim() === provider);
}

function runnerFits(input: CandidateInput, runner: DesktopRunnerEntry, provider: string): boolean {
  if (!runner.project_ids.includes(input.projectId)) return false;
  if (!mayUseRunnerOf(runner.user_id, input.userId, input.grantedOwnerIds)) return false;
  if (input.isThisDevice(runner.device_id)) return false;
  if (input.agents.length > 0) {
    return input.agents.every((agent) =>
      runnerCanRunAgent(runner, input.projectId, modelForOwner(agent, input.bindings, runner.user_id).provider),
    );
  }
  return provider ? offers(runner, provider) : runner.providers.length > 0;
}

/** The computers that can run every one of the agents (or the task's provider), as the picker lists them. */
export function runnerCandidatesFrom(input: CandidateInput): { runners: DesktopRunnerCandidate[]; provider: string } {
  const provider = candidateProvider(input);
  const runners = input.runners
    .filter((runner) => runnerFits(input, runner, provider))
    .map((runner) => ({
      id: runner.id,
      label: runner.label,
      platform: runner.platform,
      ownerName: runner.user_id === input.userId ? input.ownComputerName : runner.owner_name,
      deviceId: runner.device_id,
      models: input.agents.map((agent) => ({
        agentName: agent.name,
        ...modelForOwner(agent, input.bindings, runner.user_id),
      })),
    }));
  return { runners, provider };
}
