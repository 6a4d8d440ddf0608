// The agents on the floor: which rooms they belong to, which of them some
// computer can run (only those are shown) and the status they show.
import { agentProviderFor, type AgentCatalog, type AgentUserModel } from "@/features/agents";

export type FloorAgentRecord = {
  id: string;
  name: string;
  avatar: string | null;
  provider: string | null;
  model: string | null;
};

/** A computer that takes work for the account: its owner and the providers it offers. */
export type AgentComputer = { userId: string; providers: readonly string[] };

export type AgentVisibilityInput = {
  userId: string;
  /** This computer's agent runtime catalogue; null where none answers (a browser). */
  catalog: AgentCatalog | null;
  /** The desktop runners the user may send work to, the user's own included. */
  computers: readonly AgentComputer[];
  bindings: readonly AgentUserModel[];
  /** Whether a person's status is "unavailable". */
  isUnavailable: (userId: string) => boolean;
};

function choiceOf(agent: FloorAgentRecord) {
  return { provider: agent.provider ?? "", model: agent.model ?? "" };
}

function bindingOf(bindings: readonly AgentUserModel[], agentId: string, userId: string) {
  return bindings.find((row) => row.agent_id === agentId && row.user_id === userId) ?? null;
}

function ownComputerRuns(catalog: AgentCatalog | null, provider: string): boolean {
  if (!catalog?.available) return false;
  const usable = (entry: AgentCatalog["providers"][number]) =>
    entry.authenticated || entry.models.some((model) => model.available !== false);
  if (!provider) return catalog.providers.some(usable);
  const entry = catalog.providers.find((candidate) => candidate.id === provider);
  return !!entry && usable(entry);
}

function computerRuns(computer: AgentComputer, provider: string): boolean {
  const offered = computer.providers.map((entry) => entry.trim()).filter(Boolean);
  return provider ? offered.includes(provider) : offered.length > 0;
}

/**
 * The agents some computer can run, each with its status: "unavailable" when
 * every person whose computer could run it is unavailable, else "online".
 */
export function visibleAgentStatuses(
  agents: readonly FloorAgentRecord[],
  input: AgentVisibilityInput,
): Map<string, "online" | "unavailable"> {
  const statuses = new Map<string, "online" | "unavailable">();
  for (const agent of agents) {
    const runners = new Set<string>();
    const own = agentProviderFor(choiceOf(agent), bindingOf(input.bindings, agent.id, input.userId));
    if (ownComputerRuns(input.catalog, own)) runners.add(input.userId);
    for (const computer of input.computers) {
      const provider = agentProviderFor(choiceOf(agent), bindingOf(input.bindings, agent.id, computer.userId));
      if (computerRuns(computer, provider)) runners.add(computer.userId);
    }
    if (runners.size === 0) continue;
    statuses.set(agent.id, [...runners].every(input.isUnavailable) ? "unavailable" : "online");
  }
  return statuses;
}

type RoomOfAgents = { id: string; kind: string; associated_team_ids: readonly string[] };

/**
 * The agents of each room: those of its associated teams, each in the first
 * room that claims it; agents of no team belong to the common room.
 */
export function agentsByRoom(
  rooms: readonly RoomOfAgents[],
  teams: readonly { id: string; agent_ids: readonly string[] }[],
  agentIds: readonly string[],
): Map<string, string[]> {
  const known = new Set(agentIds);
  const placed = new Set<string>();
  const byRoom = new Map<string, string[]>();
  const claim = (roomId: string, agentId: string) => {
    if (!known.has(agentId) || placed.has(agentId)) return;
    placed.add(agentId);
    byRoom.set(roomId, [...(byRoom.get(roomId) ?? []), agentId]);
  };
  for (const room of rooms)
    for (const teamId of room.associated_team_ids)
      for (const agentId of teams.find((team) => team.id === teamId)?.agent_ids ?? []) claim(room.id, agentId);
  const inTeams = new Set(teams.flatMap((team) => team.agent_ids));
  const common = rooms.find((room) => room.kind === "common");
  if (common) for (const agentId of agentIds) if (!inTeams.has(agentId)) claim(common.id, agentId);
  return byRoom;
}
