import { backendClient, dataOrThrow, fetchInChunks } from "@/platform/backend";
import { callTaskRpc } from "./taskRpc";

/** An agent as a task card and the agent runs need it. */
export interface TaskAgent {
  id: string;
  name: string;
  avatar: string;
  provider: string;
  model: string;
  image_provider: string;
  image_model: string;
  skill_ids: string[];
}

function distinct(ids: readonly string[]): string[] {
  return [...new Set(ids)];
}

/** The agent ids a task write sends: each once, or null to leave the task's agents as they are. */
export function agentIdsArgument(agentIds: readonly string[] | null | undefined): string[] | null {
  return agentIds === null || agentIds === undefined ? null : distinct(agentIds);
}

/**
 * Sets a task's agents to exactly these (duplicates dropped) in one
 * transaction on the backend, so a failure leaves the old list in place.
 */
export async function replaceTaskAgents(
  accountId: string,
  taskId: string,
  agentIds: readonly string[],
): Promise<string[]> {
  const ids = distinct(agentIds);
  await callTaskRpc("set_task_agents", { p_account_id: accountId, p_task_id: taskId, p_agent_ids: ids });
  return ids;
}

/** The agents of the given ids with their skill ids, in the given order; unknown ids are skipped. */
export async function loadAgentsByIds(agentIds: readonly string[]): Promise<TaskAgent[]> {
  const ids = distinct(agentIds);
  if (ids.length === 0) return [];
  const agents = dataOrThrow(
    await fetchInChunks<Omit<TaskAgent, "skill_ids">>(ids, (slice) =>
      backendClient
        .from("agents")
        .select("id, name, avatar, provider, model, image_provider, image_model")
        .in("id", slice),
    ),
  );
  const skills = dataOrThrow(
    await fetchInChunks<{ agent_id: string; skill_id: string }>(ids, (slice) =>
      backendClient
        .from("agent_skills")
        .select("agent_id, skill_id")
        .in("agent_id", slice)
        .order("agent_id")
        .order("skill_id"),
    ),
  );
  const byId = new Map(agents.map((agent) => [agent.id, { ...agent, skill_ids: [] as string[] }]));
  for (const row of skills) byId.get(row.agent_id)?.skill_ids.push(row.skill_id);
  return ids.flatMap((id) => byId.get(id) ?? []);
}
