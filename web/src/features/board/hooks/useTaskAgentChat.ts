import { useEffect, useState } from "react";
import {
  AI_CHAT_EVENT,
  AI_MESSAGE_EVENT,
  loadAiMessages,
  loadProjectAiChats,
  type AiChat,
  type AiMessage,
} from "@/features/tasks";

export interface TaskAgentChat {
  messages: AiMessage[];
  loading: boolean;
  error: string | null;
}

/**
 * The messages of a task's agent chat (its most recently updated one with
 * messages), read again when a message of that chat is stored or a chat
 * of the task is opened.
 */
export function useTaskAgentChat(projectId: string, taskId: string): TaskAgentChat {
  const [chat, setChat] = useState<TaskAgentChat>({ messages: [], loading: true, error: null });
  useEffect(() => {
    let live = true;
    let chatId: string | null = null;
    setChat({ messages: [], loading: true, error: null });
    const read = async () => {
      try {
        const chats = (await loadProjectAiChats(projectId)).filter((entry) => entry.task_id === taskId);
        const chosen = chats.find((entry) => (entry.message_count ?? 1) > 0) ?? chats[0];
        chatId = chosen?.id ?? null;
        const messages = chosen ? await loadAiMessages(chosen.id) : [];
        if (live) setChat({ messages, loading: false, error: null });
      } catch (failure) {
        if (live)
          setChat((current) => ({
            ...current,
            loading: false,
            error: failure instanceof Error ? failure.message : String(failure),
          }));
      }
    };
    void read();
    const onMessage = (event: Event) => {
      const message = (event as CustomEvent<Partial<AiMessage> | undefined>).detail;
      if (chatId && message?.chat_id === chatId) void read();
    };
    const onChat = (event: Event) => {
      const created = (event as CustomEvent<Partial<AiChat> | undefined>).detail;
      if (created?.task_id === taskId) void read();
    };
    window.addEventListener(AI_MESSAGE_EVENT, onMessage);
    window.addEventListener(AI_CHAT_EVENT, onChat);
    return () => {
      live = false;
      window.removeEventListener(AI_MESSAGE_EVENT, onMessage);
      window.removeEventListener(AI_CHAT_EVENT, onChat);
    };
  }, [projectId, taskId]);
  return chat;
}
