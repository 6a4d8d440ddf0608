// The candidate computers for a task's agents, read from the backend: the
// account's runners this user may use, minus this very computer.
import { loadAgentModelsAllUsers } from "@/features/agents";
import {
  candidateProvider,
  loadDesktopRunners,
  loadRunGrantOwners,
  runnerCandidatesFrom,
  type CandidateAgent,
  type DesktopRunnerCandidate,
} from "@/features/runners";
import { translate } from "@/platform/i18n/translator";
import { isThisDevice } from "../service/activeRunner";

export type CandidateContext = { accountId: string | null; userId: string | null; projectId: string };

export async function findRunnerCandidates(
  context: CandidateContext,
  agents: readonly CandidateAgent[],
  options: { taskProvider?: string | null } = {},
): Promise<{ runners: DesktopRunnerCandidate[]; provider: string }> {
  if (!context.accountId) return { runners: [], provider: "" };
  const [bindings, grantedOwnerIds] = await Promise.all([
    agents.length ? loadAgentModelsAllUsers(agents).catch(() => []) : Promise.resolve([]),
    loadRunGrantOwners(context.userId).catch(() => [] as string[]),
  ]);
  const base = {
    userId: context.userId,
    projectId: context.projectId,
    agents,
    bindings,
    grantedOwnerIds,
    taskProvider: options.taskProvider,
  };
  const provider = candidateProvider(base);
  try {
    const runners = await loadDesktopRunners({
      accountId: context.accountId,
      includeOwnUserId: context.userId,
      grantedOwnerIds,
    });
    return runnerCandidatesFrom({
      ...base,
      runners,
      isThisDevice,
      ownComputerName: translate("agentModels.yourComputer"),
    });
  } catch {
    return { runners: [], provider };
  }
}
