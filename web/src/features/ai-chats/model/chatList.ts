// The chats of one project and the messages of the active one, as plain
// lists the store hook keeps: which chat is active, how realtime rows and
// window events fold in, and which received records are messages at all.
import type { AiChat, AiMessage } from "@/features/tasks";

/** The topic kinds a project chat can be opened for, with their default titles. */
export const PROJECT_CHAT_KINDS = [
  { kind: "product", title: "Product" },
  { kind: "architecture", title: "Architecture" },
  { kind: "design", title: "Design" },
  { kind: "development", title: "Development" },
] as const;

const MESSAGE_ROLES = new Set(["user", "assistant", "system"]);

export function projectChatsOf(chats: readonly AiChat[]): AiChat[] {
  return chats.filter((chat) => !chat.task_id);
}

/**
 * The chat to show: with a task, the current choice when it is the task's,
 * else the task's chat, else none; without a task, the current choice when
 * it is a project chat, else the general project chat, else the first one.
 */
export function chooseActiveChat(
  chats: readonly AiChat[],
  taskId: string | null,
  currentId: string | null,
): string | null {
  const current = currentId ? chats.find((chat) => chat.id === currentId) : undefined;
  if (taskId) {
    if (current?.task_id === taskId) return current.id;
    return chats.find((chat) => chat.task_id === taskId)?.id ?? null;
  }
  if (current && !current.task_id) return current.id;
  const projectChats = projectChatsOf(chats);
  return (projectChats.find((chat) => chat.kind === "general") ?? projectChats[0])?.id ?? null;
}

/** A chat written or changed: first in the list, the only one of its task. */
export function withChatFirst(chats: readonly AiChat[], chat: AiChat): AiChat[] {
  const previous = chats.find((entry) => entry.id === chat.id);
  const merged = { ...chat, message_count: chat.message_count ?? previous?.message_count ?? 0 };
  const others = chats.filter((entry) => entry.id !== chat.id && !(chat.task_id && entry.task_id === chat.task_id));
  return [merged, ...others];
}

export function withoutChat(chats: readonly AiChat[], chatId: string): AiChat[] {
  return chats.filter((chat) => chat.id !== chatId);
}

/** The list with the chat's message count set, unchanged when it already reads so. */
export function withMessageCount(chats: readonly AiChat[], chatId: string, count: number): readonly AiChat[] {
  const chat = chats.find((entry) => entry.id === chatId);
  if (!chat || chat.message_count === count) return chats;
  return chats.map((entry) => (entry.id === chatId ? { ...entry, message_count: count } : entry));
}

/** Whether a received record is a message: id, chat and content given, and a role the chat knows. */
export function isAiMessage(record: unknown): record is AiMessage {
  if (!record || typeof record !== "object") return false;
  const row = record as Partial<AiMessage>;
  return (
    typeof row.id === "string" &&
    row.id !== "" &&
    typeof row.chat_id === "string" &&
    row.chat_id !== "" &&
    typeof row.content === "string" &&
    typeof row.role === "string" &&
    MESSAGE_ROLES.has(row.role)
  );
}

function byTimeThenId(a: AiMessage, b: AiMessage): number {
  if (a.created_at !== b.created_at) return a.created_at < b.created_at ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Messages merged by id (the later copy wins), in time order, then by id. */
export function mergeMessages(current: readonly AiMessage[], incoming: readonly AiMessage[]): AiMessage[] {
  const byId = new Map(current.map((message) => [message.id, message]));
  for (const message of incoming) byId.set(message.id, message);
  return [...byId.values()].sort(byTimeThenId);
}
