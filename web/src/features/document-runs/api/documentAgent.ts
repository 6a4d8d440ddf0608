// The agent a document run works with: one of the account's agents (never
// the persona), with the model this user runs it on, offered by this
// computer's catalogue.
import {
  loadAccountAgents,
  loadAgentCatalog,
  loadAgentUserModels,
  requireModelInCatalog,
  resolveAgentModel,
  type AccountAgent,
} from "@/features/agents";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

export interface ResolvedAgent {
  agent: AccountAgent;
  model: { provider: string; model: string };
  userId: string;
  supportsMcp: boolean;
}

const fail = (key: string): never => {
  throw new Error(translate(`documentRuns.${key}`));
};

export async function resolveDocumentAgent(accountId: string, agentId: string): Promise<ResolvedAgent> {
  const agent = (await loadAccountAgents(accountId)).find((item) => item.id === agentId && !item.is_tobbin);
  if (!agent) return fail("chooseAgent");
  const { data } = await backendClient.auth.getUser();
  const userId = data.user?.id ?? fail("signInNeeded");
  const [catalog, bindings] = await Promise.all([
    loadAgentCatalog().catch(() => null),
    loadAgentUserModels([agent], userId),
  ]);
  const resolution = requireModelInCatalog(
    resolveAgentModel({ provider: agent.provider ?? "", model: agent.model ?? "" }, bindings[agent.id], catalog),
    catalog,
  );
  if (!resolution.ok) return fail("modelMissing");
  const provider = catalog?.providers.find((item) => item.id === resolution.model.provider);
  const supportsMcp = (provider?.capabilities?.mcp ?? provider?.auth.cli?.supportsMcp) === true;
  return { agent, model: resolution.model, userId, supportsMcp };
}
