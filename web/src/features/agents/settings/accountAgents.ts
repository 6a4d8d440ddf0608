import { backendClient, callRpcWithTexts, dataOrThrow, fetchInChunks, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { agentAvatarOrDefault } from "../model/avatars";
import {
  capabilityProfileOrNull,
  normalizeCapabilityProfile,
  type CapabilityProfile,
} from "../model/capabilityProfile";
import { qualityReviewColumn, type QualityReviewSetting } from "../model/qualityReview";

// Refusals of the agent procedures shown in the user's language; the others
// name their case in their own message.
const AGENT_ERROR_KEYS: Readonly<Record<string, string>> = { AG001: "agentSettings.agentNotFound" };

function callAgentRpc<T>(name: string, args: Record<string, unknown>): Promise<T> {
  return callRpcWithTexts<T>(name, args, AGENT_ERROR_KEYS);
}

/** A row of `skills` as an agent carries it. */
export interface AgentSkill {
  id: string;
  name: string;
  slug: string;
  description: string | null;
  [column: string]: unknown;
}

/** A row of `agents`. */
export interface AgentRow {
  id: string;
  account_id: string;
  name: string;
  avatar: string | null;
  description: string | null;
  provider: string | null;
  model: string | null;
  image_provider?: string | null;
  image_model?: string | null;
  capability_profile: unknown;
  quality_review_max_corrections: number | null;
  is_tobbin?: boolean;
  [column: string]: unknown;
}

/** An agent as the settings and the task views use it. */
export type AccountAgent = AgentRow & {
  avatar: string;
  image_provider: string;
  image_model: string;
  skill_ids: string[];
  skills: AgentSkill[];
};

/** An agent row with the avatar it can show and its image fields read as text. */
export function shapeAgent(row: AgentRow, skills: AgentSkill[] = []): AccountAgent {
  return {
    ...row,
    avatar: agentAvatarOrDefault(row.avatar),
    image_provider: row.image_provider ?? "",
    image_model: row.image_model ?? "",
    skill_ids: skills.map((skill) => skill.id),
    skills,
  };
}

/** The account's agents by name, each with its skills. */
export async function loadAccountAgents(accountId: string): Promise<AccountAgent[]> {
  const rows = rowsOrThrow<AgentRow>(
    await backendClient.from("agents").select("*").eq("account_id", accountId).order("name").order("id"),
  );
  const links = dataOrThrow(
    await fetchInChunks<{ agent_id: string; skill_id: string }>(
      rows.map((row) => row.id),
      (slice) =>
        backendClient
          .from("agent_skills")
          .select("agent_id, skill_id")
          .in("agent_id", slice)
          .order("agent_id")
          .order("skill_id"),
    ),
  );
  const skills = dataOrThrow(
    await fetchInChunks<AgentSkill>([...new Set(links.map((link) => link.skill_id))], (slice) =>
      backendClient.from("skills").select("*").in("id", slice),
    ),
  );
  const skillById = new Map(skills.map((skill) => [skill.id, skill]));
  return rows.map((row) =>
    shapeAgent(
      row,
      links.filter((link) => link.agent_id === row.id).flatMap((link) => skillById.get(link.skill_id) ?? []),
    ),
  );
}

/** What the agent editor hands to a create or a save. */
export interface AgentDraft {
  name: string;
  description: string;
  capabilityProfile: unknown;
  qualityReview: QualityReviewSetting;
  avatar: string;
  provider: string;
  model: string;
  skillIds: readonly string[];
}

/** The draft as the agent procedures take it; a profile or review limit the backend would refuse is refused here first. */
export function agentDraftPayload(draft: AgentDraft) {
  const profile: CapabilityProfile | null =
    draft.capabilityProfile === null || draft.capabilityProfile === undefined
      ? null
      : normalizeCapabilityProfile(draft.capabilityProfile);
  return {
    name: draft.name.trim(),
    description: draft.description.trim(),
    capability_profile: profile,
    quality_review_max_corrections: qualityReviewColumn(draft.qualityReview),
    avatar: draft.avatar,
    provider: draft.provider.trim(),
    model: draft.model.trim(),
    skillIds: [...new Set(draft.skillIds)],
  };
}

async function reloadAgent(accountId: string, agentId: string): Promise<AccountAgent> {
  const agent = (await loadAccountAgents(accountId)).find((candidate) => candidate.id === agentId);
  if (!agent) throw new Error(translate("agentSettings.agentNotFound"));
  return agent;
}

export async function createAccountAgent(accountId: string, draft: AgentDraft): Promise<AccountAgent> {
  const created = await callAgentRpc<AgentRow | null>("create_account_agent", {
    p_account_id: accountId,
    p_draft: agentDraftPayload(draft),
  });
  if (!created?.id) throw new Error(translate("agentSettings.agentNotFound"));
  return reloadAgent(accountId, created.id);
}

/**
 * Saves an agent's fields and its whole skill list in one transaction on
 * the backend, so a refused skill leaves the agent as it was.
 */
export async function updateAgent(agentId: string, accountId: string, draft: AgentDraft): Promise<AccountAgent> {
  await callAgentRpc("update_account_agent", {
    p_agent_id: agentId,
    p_account_id: accountId,
    p_draft: { ...agentDraftPayload(draft), image_provider: "", image_model: "" },
  });
  return reloadAgent(accountId, agentId);
}

export async function deleteAgent(agentId: string): Promise<void> {
  dataOrThrow(await backendClient.from("agents").delete().eq("id", agentId));
}

/** The assistant persona's member, shaped like an agent without skills. */
export async function loadTobbinMember(accountId: string): Promise<AccountAgent> {
  const row = await callAgentRpc<AgentRow>("get_tobbin_member", { p_account_id: accountId });
  return { ...shapeAgent(row), is_tobbin: true };
}

export interface TobbinSettings {
  provider: string;
  model: string;
  description: string;
  capabilityProfile: unknown;
  qualityReview: QualityReviewSetting;
}

export async function configureTobbinMember(accountId: string, settings: TobbinSettings): Promise<AccountAgent> {
  const row = await callAgentRpc<AgentRow>("configure_tobbin_member", {
    p_account_id: accountId,
    p_provider: settings.provider.trim(),
    p_model: settings.model.trim(),
    p_description: settings.description.trim(),
    p_capability_profile: capabilityProfileOrNull(settings.capabilityProfile),
    p_quality_review_max_corrections: qualityReviewColumn(settings.qualityReview),
  });
  return { ...shapeAgent(row), is_tobbin: true };
}
