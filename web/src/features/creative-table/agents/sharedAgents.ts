import type { TableSeat } from "../model/sessionSnapshot";

export const MAX_SHARED_AGENTS = 12;

/** One of the user's agents as the table offers it, with the user's model for it. */
export type ShareableAgent = {
  id: string;
  name: string;
  avatar: string;
  description: string;
  provider: string;
  model: string;
  skills: Array<{ id: string; name: string; description: string }>;
};

/** An agent can be shared only with a provider and a model to run it. */
export const isConfigured = (agent: Pick<ShareableAgent, "provider" | "model">) => !!agent.provider && !!agent.model;

/** The user's agents the table may seat: those another participant's computer runs are theirs. */
export function offeredAgents(
  agents: readonly ShareableAgent[],
  seats: readonly TableSeat[],
  userId: string,
): ShareableAgent[] {
  const elsewhere = new Set(seats.filter((seat) => seat.runner_user_id !== userId).map((seat) => seat.agent_id));
  return agents.filter((agent) => !elsewhere.has(agent.id));
}

/** The agents this user shares at the table now (the persona apart). */
export const ownSeatIds = (seats: readonly TableSeat[], userId: string) =>
  seats.filter((seat) => seat.runner_user_id === userId && !seat.is_tobbin).map((seat) => seat.agent_id);

/** The selection after pressing an agent: removed when chosen, added when configured and room is left. */
export function toggledSelection(selected: readonly string[], agent: ShareableAgent): string[] {
  if (selected.includes(agent.id)) return selected.filter((id) => id !== agent.id);
  if (!isConfigured(agent) || selected.length >= MAX_SHARED_AGENTS) return [...selected];
  return [...selected, agent.id];
}

/** The text of the save button for the choice made. */
export function saveLabelKey(selected: readonly string[], tobbin: boolean): string {
  if (selected.length) return "creativeTable.agents.share";
  return tobbin ? "creativeTable.agents.continueWithTobbin" : "creativeTable.agents.continueWithout";
}
