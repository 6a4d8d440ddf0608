import {
  createAiChat,
  emitAiChat,
  loadProjectAiChats,
  saveAiMessage,
  type AiChat,
  type AiMessage,
} from "@/features/tasks";
import { generalChatOf, taskChatOf } from "../model/chatChoice";

export type ChatContext = { accountId: string; projectId: string };

function announced(chat: AiChat): AiChat {
  emitAiChat(chat);
  return chat;
}

/** The chat a task's turns are recorded in, made when the task has none. */
export async function taskAiChat(context: ChatContext, taskId: string): Promise<AiChat> {
  const found = taskChatOf(await loadProjectAiChats(context.projectId), taskId);
  if (found) return announced(found);
  return createAiChat({ ...context, title: "Task", kind: "task", taskId });
}

/** The project's general chat, made when the project has none. */
export async function projectGeneralChat(context: ChatContext): Promise<AiChat> {
  const found = generalChatOf(await loadProjectAiChats(context.projectId));
  if (found) return announced(found);
  return createAiChat({ ...context, title: "General", kind: "general" });
}

export function postAssistantMessage(
  chatId: string,
  content: string,
  metadata: Record<string, unknown> | null = null,
): Promise<AiMessage> {
  return saveAiMessage({ chatId, role: "assistant", content, metadata });
}
