import { translate } from "@/platform/i18n/translator";
import { readStoredSteps, splitActivityFromReasoning, type ActivityStep } from "./activitySteps";

/** A stored message of an AI chat (table ai_messages). */
export type StoredChatMessage = {
  id: string;
  role: string;
  content: string;
  created_at: string;
  metadata?: Record<string, unknown> | null;
};

export type TranscriptItem =
  | { kind: "user"; message: StoredChatMessage }
  | { kind: "assistant"; message: StoredChatMessage }
  | { kind: "activity"; id: string; steps: ActivityStep[] }
  | { kind: "reasoning"; id: string; steps: ActivityStep[] };

function metadataText(message: StoredChatMessage, key: string): string | null {
  const value = message.metadata?.[key];
  return typeof value === "string" && value.trim() ? value.trim() : null;
}

export const agentNameOfMessage = (message: StoredChatMessage) => metadataText(message, "agent_name");
export const agentIdOfMessage = (message: StoredChatMessage) => metadataText(message, "agent_id");
export const agentAvatarOfMessage = (message: StoredChatMessage) => metadataText(message, "agent_avatar");
export const agentDisplayNameOfMessage = (message: StoredChatMessage) =>
  agentNameOfMessage(message) ?? translate("workspace.agentFallbackName");

export function isActivityMessage(message: StoredChatMessage): boolean {
  return message.metadata?.kind === "activity";
}

/** An activity message as a step: its first line the label, the rest the detail. */
export function activityMessageStep(message: StoredChatMessage): ActivityStep {
  const [label = "", ...rest] = message.content.split("\n");
  const detail = rest.join("\n").trim();
  const isError = message.metadata?.isError === true || /^errore\b/i.test(message.content.trim());
  return { id: message.id, kind: "status", label, ...(detail ? { detail } : {}), ...(isError ? { isError } : {}) };
}

function groupsOf(steps: ActivityStep[], idBase: string): TranscriptItem[] {
  const { activity, reasoning } = splitActivityFromReasoning(steps);
  const groups: TranscriptItem[] = [];
  if (activity.length) groups.push({ kind: "activity", id: `${idBase}-activity`, steps: activity });
  if (reasoning.length) groups.push({ kind: "reasoning", id: `${idBase}-reasoning`, steps: reasoning });
  return groups;
}

/** The chat as it is shown: messages in order, each run of activity messages folded into groups. */
export function buildTranscript(messages: readonly StoredChatMessage[]): {
  items: TranscriptItem[];
  trailingThoughts: ActivityStep[];
} {
  const time = (message: StoredChatMessage) => Date.parse(message.created_at) || 0;
  const ordered = [...messages].sort((a, b) => time(a) - time(b) || a.id.localeCompare(b.id));
  const items: TranscriptItem[] = [];
  let collected: ActivityStep[] = [];
  let lastActivityId = "";
  const flush = () => {
    if (collected.length) items.push(...groupsOf(collected, lastActivityId));
    collected = [];
  };
  for (const message of ordered) {
    if (isActivityMessage(message)) {
      collected.push(activityMessageStep(message));
      lastActivityId = message.id;
      continue;
    }
    flush();
    if (message.role === "user") items.push({ kind: "user", message });
    else if (message.role === "assistant") {
      items.push({ kind: "assistant", message });
      items.push(...groupsOf(readStoredSteps(message.metadata?.thoughts), message.id));
    }
  }
  return { items, trailingThoughts: collected };
}
