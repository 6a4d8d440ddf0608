import {
  loadAgentCatalog,
  loadTobbinMember,
  qualityReviewSetting,
  type AgentCatalog,
  type QualityReviewSetting,
} from "@/features/agents";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";

export type AgentRuntime = {
  provider: string;
  model: string;
  agentId: string;
  capabilityProfile: unknown;
  qualityReview: QualityReviewSetting;
};

type RuntimeSources = {
  member: (accountId: string) => ReturnType<typeof loadTobbinMember>;
  catalog: () => Promise<AgentCatalog>;
  desktop: () => boolean;
};

function speaksMcp(provider: AgentCatalog["providers"][number]): boolean {
  return (provider.capabilities?.mcp ?? provider.auth.cli?.supportsMcp) === true;
}

const LOCAL_SOURCES: RuntimeSources = { member: loadTobbinMember, catalog: loadAgentCatalog, desktop: isDesktopApp };

/** The persona's provider and model, usable only when this computer's CLI is signed in, speaks MCP and offers the model. */
export async function resolveAgentRuntime(
  accountId: string,
  sources: RuntimeSources = LOCAL_SOURCES,
): Promise<AgentRuntime> {
  if (!sources.desktop()) throw new Error(translate("autonomy.localCliRequired"));
  const [member, catalog] = await Promise.all([sources.member(accountId), sources.catalog()]);
  // A persona nobody configured yet works with this computer's default model.
  const configured = !!member.provider?.trim();
  const providerId = configured ? member.provider : catalog.defaultProvider;
  const modelId = (configured ? member.model : catalog.defaultModel) ?? "";
  const provider = catalog.providers.find((entry) => entry.id === providerId);
  if (!provider || !provider.authenticated || !speaksMcp(provider)) {
    throw new Error(translate("autonomy.mcpCliRequired"));
  }
  if (!provider.models.some((model) => model.id === modelId && model.available !== false)) {
    throw new Error(translate("autonomy.modelUnavailable"));
  }
  return {
    provider: provider.id,
    model: modelId,
    agentId: member.id,
    capabilityProfile: member.capability_profile,
    qualityReview: qualityReviewSetting(member.quality_review_max_corrections),
  };
}
