import { backendClient, dataOrThrow, fetchAllPages, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { emitAiChat, emitAiMessage } from "../events";
import { jsonWithoutNul, withoutNul } from "../model/nulText";

export interface AiChat {
  id: string;
  account_id: string;
  project_id: string;
  task_id: string | null;
  created_by: string;
  title: string;
  kind: string;
  created_at: string;
  updated_at: string;
  message_count?: number;
}

export interface AiMessage {
  id: string;
  chat_id: string;
  role: string;
  content: string;
  metadata: Record<string, unknown> | null;
  created_at: string;
}

type ChatWithCount = Omit<AiChat, "message_count"> & { ai_messages?: { count: number }[] };

/** A project's chats, newest updated first, with message counts when they can be counted. */
export async function loadProjectAiChats(projectId: string): Promise<AiChat[]> {
  const counted = await backendClient
    .from("ai_chats")
    .select("*, ai_messages(count)")
    .eq("project_id", projectId)
    .order("updated_at", { ascending: false });
  if (!counted.error) {
    return ((counted.data ?? []) as ChatWithCount[]).map(({ ai_messages, ...chat }) => ({
      ...chat,
      message_count: ai_messages?.[0]?.count ?? 0,
    }));
  }
  return rowsOrThrow<AiChat>(
    await backendClient
      .from("ai_chats")
      .select("*")
      .eq("project_id", projectId)
      .order("updated_at", { ascending: false }),
  );
}

/** A new chat; the backend records the signed-in user as its creator. */
export interface NewAiChat {
  accountId: string;
  projectId: string;
  title: string;
  kind: string;
  taskId?: string | null;
}

export async function createAiChat(chat: NewAiChat): Promise<AiChat> {
  const created = dataOrThrow(
    await backendClient
      .from("ai_chats")
      .insert({
        account_id: chat.accountId,
        project_id: chat.projectId,
        title: chat.title.trim(),
        kind: chat.kind,
        task_id: chat.taskId ?? null,
      })
      .select("*")
      .single<AiChat>(),
  );
  emitAiChat(created);
  return created;
}

export async function loadAiMessages(chatId: string): Promise<AiMessage[]> {
  return dataOrThrow(
    await fetchAllPages<AiMessage>((from, to) =>
      backendClient
        .from("ai_messages")
        .select("*")
        .eq("chat_id", chatId)
        .order("created_at")
        .order("id")
        .range(from, to),
    ),
  );
}

export interface MessageSender {
  id: string;
  full_name: string | null;
  email: string | null;
  avatar: string | null;
}

export interface NewAiMessage {
  chatId: string;
  role: string;
  content: string;
  metadata?: Record<string, unknown> | null;
  /** Who wrote a user message; required for role "user". */
  sender?: MessageSender | null;
}

/** The row a new message is stored as: a user message names its sender. */
export function aiMessageRow(message: NewAiMessage) {
  let metadata: Record<string, unknown> | null = message.metadata ?? null;
  if (message.role === "user") {
    if (!message.sender) throw new Error(translate("tasks.notSignedIn"));
    const { id, full_name, email, avatar } = message.sender;
    metadata = { ...(metadata ?? {}), user_sender: { id, full_name, email, avatar } };
  }
  return {
    chat_id: message.chatId,
    role: message.role,
    content: withoutNul(message.content),
    metadata: metadata === null ? null : jsonWithoutNul(metadata),
  };
}

export async function saveAiMessage(message: NewAiMessage): Promise<AiMessage> {
  const saved = dataOrThrow(
    await backendClient.from("ai_messages").insert(aiMessageRow(message)).select("*").single<AiMessage>(),
  );
  emitAiMessage(saved);
  return saved;
}
