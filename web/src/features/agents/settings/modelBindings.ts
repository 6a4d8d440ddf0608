import { backendClient, dataOrThrow, fetchInChunks } from "@/platform/backend";
import type { ModelChoice } from "../model/modelResolution";

export const AGENT_USER_MODELS_CHANGED_EVENT = "plinthwick-agent-user-models-changed";

/** A row of `agent_user_models`. */
export interface AgentUserModel extends ModelChoice {
  agent_id: string;
  user_id: string;
}

/** Rows with ids that are not text are dropped; a missing provider or model reads as "". */
export function bindingRows(rows: readonly Record<string, unknown>[]): AgentUserModel[] {
  return rows.flatMap((row) =>
    typeof row.agent_id === "string" && typeof row.user_id === "string"
      ? [
          {
            agent_id: row.agent_id,
            user_id: row.user_id,
            provider: typeof row.provider === "string" ? row.provider : "",
            model: typeof row.model === "string" ? row.model : "",
          },
        ]
      : [],
  );
}

async function readBindings(agentIds: readonly string[], userId?: string): Promise<AgentUserModel[]> {
  const rows = dataOrThrow(
    await fetchInChunks<Record<string, unknown>>([...new Set(agentIds)], (slice) => {
      const query = backendClient
        .from("agent_user_models")
        .select("agent_id, user_id, provider, model")
        .in("agent_id", slice);
      return userId === undefined ? query : query.eq("user_id", userId);
    }),
  );
  return bindingRows(rows);
}

/** Every user's binding of these agents. */
export function loadAgentModelsAllUsers(agents: readonly { id: string }[]): Promise<AgentUserModel[]> {
  return readBindings(agents.map((agent) => agent.id));
}

/** One user's bindings: agent id -> provider and model. */
export async function loadAgentUserModels(
  agents: readonly { id: string }[],
  userId: string,
): Promise<Record<string, ModelChoice>> {
  const rows = await readBindings(
    agents.map((agent) => agent.id),
    userId,
  );
  return Object.fromEntries(rows.map((row) => [row.agent_id, { provider: row.provider, model: row.model }]));
}

function announceChange(): void {
  window.dispatchEvent(new CustomEvent(AGENT_USER_MODELS_CHANGED_EVENT));
}

export async function saveAgentUserModel(agentId: string, userId: string, choice: ModelChoice): Promise<void> {
  dataOrThrow(
    await backendClient.from("agent_user_models").upsert(
      {
        agent_id: agentId,
        user_id: userId,
        provider: choice.provider.trim(),
        model: choice.model.trim(),
        image_provider: "",
        image_model: "",
      },
      { onConflict: "agent_id,user_id" },
    ),
  );
  announceChange();
}

export async function deleteAgentUserModel(agentId: string, userId: string): Promise<void> {
  dataOrThrow(await backendClient.from("agent_user_models").delete().eq("agent_id", agentId).eq("user_id", userId));
  announceChange();
}
