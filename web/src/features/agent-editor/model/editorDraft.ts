import {
  capabilityProfileOrNull,
  DEFAULT_AGENT_AVATAR,
  qualityReviewSetting,
  type AccountAgent,
  type AgentDraft,
  type CapabilityProfile,
} from "@/features/agents";

/** What the editor hands over: the agent's fields and, when one was chosen, the cropped photo to upload first. */
export type EditorDraft = AgentDraft & { capabilityProfile: CapabilityProfile | null; avatarFile: File | null };

export const DESCRIPTION_LIMIT = 500;

export function emptyEditorDraft(): EditorDraft {
  return {
    name: "",
    description: "",
    avatar: DEFAULT_AGENT_AVATAR,
    provider: "",
    model: "",
    skillIds: [],
    qualityReview: null,
    capabilityProfile: null,
    avatarFile: null,
  };
}

/** A saved agent as the editor starts from it; a stored profile or limit it cannot read starts empty. */
export function editorDraftOf(agent: AccountAgent): EditorDraft {
  const readOrNull = <T>(read: () => T): T | null => {
    try {
      return read();
    } catch {
      return null;
    }
  };
  return {
    name: agent.name,
    description: agent.description ?? "",
    avatar: agent.avatar,
    provider: agent.provider ?? "",
    model: agent.model ?? "",
    skillIds: agent.skill_ids,
    qualityReview: readOrNull(() => qualityReviewSetting(agent.quality_review_max_corrections)),
    capabilityProfile: readOrNull(() => capabilityProfileOrNull(agent.capability_profile)),
    avatarFile: null,
  };
}

/** The draft as saved: name, provider and model trimmed. */
export function submittedDraft(draft: EditorDraft): EditorDraft {
  return { ...draft, name: draft.name.trim(), provider: draft.provider.trim(), model: draft.model.trim() };
}
