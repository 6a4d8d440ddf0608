import type { TableMaterial, TableMessage } from "./sessionSnapshot";

/** Where the conversation looks: the general chat, the replies to a card, or the replies to one message. */
export type Thread =
  { kind: "general" } | { kind: "card"; materialId: string } | { kind: "message"; messageId: string };

export const GENERAL_THREAD: Thread = { kind: "general" };

/** The messages the conversation shows: summary requests and what they triggered are left out. */
export function conversationMessages(messages: readonly TableMessage[]): TableMessage[] {
  const summaries = new Set(messages.filter((message) => message.purpose === "task_summary").map((m) => m.id));
  return messages.filter((message) => !summaries.has(message.id) && !summaries.has(message.trigger_message_id ?? ""));
}

/** The thread a person's message opens: a card reply its card's, a reply to a message that message's. */
function ownThread(message: TableMessage): Thread {
  if (message.reply_material_id) return { kind: "card", materialId: message.reply_material_id };
  if (message.reply_message_id) return { kind: "message", messageId: message.reply_message_id };
  return GENERAL_THREAD;
}

/** The thread a message belongs to; an agent's answer follows the message that triggered it. */
export function threadOf(message: TableMessage, byId: ReadonlyMap<string, TableMessage>): Thread {
  const trigger = message.trigger_message_id ? byId.get(message.trigger_message_id) : undefined;
  return ownThread(trigger ?? message);
}

const sameThread = (a: Thread, b: Thread) =>
  a.kind === b.kind &&
  (a.kind === "general" ||
    (a.kind === "card" && b.kind === "card" && a.materialId === b.materialId) ||
    (a.kind === "message" && b.kind === "message" && a.messageId === b.messageId));

/** The messages of one thread in their order; a message thread starts with the message replied to. */
export function threadMessages(messages: readonly TableMessage[], thread: Thread): TableMessage[] {
  const shown = conversationMessages(messages);
  const byId = new Map(shown.map((message) => [message.id, message]));
  const inThread = shown.filter((message) => sameThread(threadOf(message, byId), thread));
  if (thread.kind !== "message") return inThread;
  const parent = byId.get(thread.messageId);
  return parent ? [parent, ...inThread] : inThread;
}

/** How many messages answer a card: the replies to it and the agents' answers to those. */
export function replyCount(messages: readonly TableMessage[], materialId: string): number {
  return threadMessages(messages, { kind: "card", materialId }).length;
}

/** The thread a reply to this message goes to: a message naming exactly one card replies to that card. */
export function replyThreadFor(message: TableMessage, materials: readonly TableMaterial[]): Thread {
  const named = new Set([...(message.reply_material_id ? [message.reply_material_id] : []), ...message.material_ids]);
  const [only] = named;
  if (named.size === 1 && materials.some((material) => material.id === only)) return { kind: "card", materialId: only };
  return { kind: "message", messageId: message.id };
}

/** The fixed part of the deepen request that follows the author's name, without its first two characters. */
function deepenMarker(template: string): string {
  const afterAuthor = template.split("{{author}}")[1] ?? "";
  return (afterAuthor.split("{{title}}")[0] ?? "").slice(2);
}

/**
 * The earlier request to deepen this card, written in any of the given
 * languages' forms of the request, and the agent's answer to it when there is one.
 */
export function earlierDeepenRequest(
  messages: readonly TableMessage[],
  materialId: string,
  templates: readonly string[],
): { request: TableMessage; answer: TableMessage | null } | null {
  const markers = templates.map(deepenMarker).filter(Boolean);
  const request = messages.find(
    (message) =>
      message.reply_material_id === materialId &&
      !message.agent_id &&
      markers.some((marker) => message.body.includes(marker)),
  );
  if (!request) return null;
  return { request, answer: messages.find((message) => message.trigger_message_id === request.id) ?? null };
}
