import { providerLabel, type AgentCatalog } from "@/features/agents";

/**
 * A provider and model as people read them: the names this computer's
 * catalog gives ("Claude Code · Sonnet 4"), else the provider's known name
 * and the model id; null unless both are set.
 */
export function formatModelRef(
  choice: { provider?: string | null; model?: string | null },
  catalog: AgentCatalog | null = null,
): string | null {
  const providerId = choice.provider?.trim() ?? "";
  const modelId = choice.model?.trim() ?? "";
  if (!providerId || !modelId) return null;
  const provider = catalog?.providers.find((entry) => entry.id === providerId);
  const model = provider?.models.find((entry) => entry.id === modelId);
  return `${provider?.name.trim() || providerLabel(providerId)} · ${model?.name.trim() || modelId}`;
}
