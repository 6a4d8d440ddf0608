import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import {
  AI_CHAT_EVENT,
  AI_MESSAGE_EVENT,
  createAiChat,
  loadAiMessages,
  loadProjectAiChats,
  saveAiMessage,
  type AiChat,
  type AiMessage,
} from "@/features/tasks";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import { deleteAiChat, renameAiChat } from "../api/chatWrites";
import {
  chooseActiveChat,
  isAiMessage,
  mergeMessages,
  projectChatsOf,
  withChatFirst,
  withMessageCount,
  withoutChat,
} from "./chatList";

type ChatScope = { accountId: string; projectId: string };

function isChatOf(projectId: string, record: unknown): record is AiChat {
  const chat = record as Partial<AiChat> | null;
  return typeof chat?.id === "string" && chat.project_id === projectId;
}

/**
 * The AI chats of one project (with the task's chat when a task is given):
 * the list, the active chat and its messages, kept live from the
 * "ai-chats:<project>" channel and from the window events this window's
 * agent runs send when they write.
 */
export function useProjectAiChats(projectId: string, taskId: string | null = null) {
  const { currentAccount, user, profile } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const [chats, setChats] = useState<AiChat[]>([]);
  const [loading, setLoading] = useState(true);
  const [chosenId, setActiveChatId] = useState<string | null>(null);
  const [messages, setMessages] = useState<AiMessage[]>([]);
  const [readyChatId, setReadyChatId] = useState<string | null>(null);
  const activeChatId = useMemo(() => chooseActiveChat(chats, taskId, chosenId), [chats, taskId, chosenId]);
  const activeRef = useRef(activeChatId);
  activeRef.current = activeChatId;

  const scope = useCallback((): ChatScope => {
    if (!accountId) throw new Error(translate("errors.accountUnavailable"));
    return { accountId, projectId };
  }, [accountId, projectId]);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      let list = await loadProjectAiChats(projectId);
      if (list.length === 0 && accountId) {
        list = [await createAiChat({ accountId, projectId, title: "General", kind: "general" })];
      }
      setChats(list);
    } catch {
      setChats([]);
    } finally {
      setLoading(false);
    }
  }, [accountId, projectId]);

  useEffect(() => {
    setChats([]);
    setActiveChatId(null);
    void reload();
  }, [reload]);

  // The chat that arrives (realtime or this window's event) goes first; a
  // task's new chat becomes the active one.
  const receiveChat = useCallback(
    (chat: AiChat) => {
      setChats((list) => withChatFirst(list, chat));
      if (taskId && chat.task_id === taskId) setActiveChatId(chat.id);
    },
    [taskId],
  );
  const receiveMessage = useCallback((record: unknown) => {
    if (!isAiMessage(record) || record.chat_id !== activeRef.current) return;
    setMessages((list) => mergeMessages(list, [record]));
  }, []);

  useEffect(() => {
    const channel = createUniqueChannel(`ai-chats:${projectId}`, backendClient).on(
      "postgres_changes",
      { event: "*", schema: "public", table: "ai_chats", filter: `project_id=eq.${projectId}` },
      (change) => {
        if (change.eventType === "DELETE") {
          const gone = (change.old as Partial<AiChat>).id;
          if (!gone) return;
          setChats((list) => withoutChat(list, gone));
          setActiveChatId((current) => (current === gone ? null : current));
          return;
        }
        if (isChatOf(projectId, change.new)) receiveChat(change.new);
      },
    );
    if (activeChatId) {
      channel.on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "ai_messages", filter: `chat_id=eq.${activeChatId}` },
        (change) => receiveMessage(change.new),
      );
    }
    subscribeCatchingUp(channel, () => void reload());
    return () => void backendClient.removeChannel(channel);
  }, [projectId, activeChatId, receiveChat, receiveMessage, reload]);

  useEffect(() => {
    const onChat = (event: Event) => {
      const chat = (event as CustomEvent<unknown>).detail;
      if (isChatOf(projectId, chat)) receiveChat(chat);
    };
    const onMessage = (event: Event) => receiveMessage((event as CustomEvent<unknown>).detail);
    window.addEventListener(AI_CHAT_EVENT, onChat);
    window.addEventListener(AI_MESSAGE_EVENT, onMessage);
    return () => {
      window.removeEventListener(AI_CHAT_EVENT, onChat);
      window.removeEventListener(AI_MESSAGE_EVENT, onMessage);
    };
  }, [projectId, receiveChat, receiveMessage]);

  // The active chat's messages, merged with what arrived while they loaded.
  useEffect(() => {
    setMessages([]);
    setReadyChatId(null);
    if (!activeChatId) return;
    let current = true;
    loadAiMessages(activeChatId)
      .catch(() => [] as AiMessage[])
      .then((loaded) => {
        if (!current) return;
        setMessages((arrived) =>
          mergeMessages(
            loaded,
            arrived.filter((message) => message.chat_id === activeChatId),
          ),
        );
        setReadyChatId(activeChatId);
      });
    return () => {
      current = false;
    };
  }, [activeChatId]);

  const messagesReady = activeChatId !== null && readyChatId === activeChatId;
  useEffect(() => {
    if (messagesReady && activeChatId)
      setChats((list) => withMessageCount(list, activeChatId, messages.length) as AiChat[]);
  }, [messagesReady, activeChatId, messages.length]);

  const openChat = useCallback(async (found: AiChat | undefined, create: () => Promise<AiChat>) => {
    if (found) {
      setActiveChatId(found.id);
      return found;
    }
    const created = await create();
    setChats((list) => withChatFirst(list, created));
    setActiveChatId(created.id);
    return created;
  }, []);

  const openTaskChat = useCallback(
    (forTask: string | null = taskId) => {
      if (!forTask) throw new Error(translate("aiChats.noTask"));
      return openChat(
        chats.find((chat) => chat.task_id === forTask),
        () => createAiChat({ ...scope(), title: "Task", kind: "task", taskId: forTask }),
      );
    },
    [chats, openChat, scope, taskId],
  );

  const openKind = useCallback(
    (kind: string, title: string) =>
      openChat(
        projectChatsOf(chats).find((chat) => chat.kind === kind),
        () => createAiChat({ ...scope(), title, kind }),
      ),
    [chats, openChat, scope],
  );

  const appendMessage = useCallback(
    async (role: string, content: string, metadata: Record<string, unknown> | null = null, chatId?: string) => {
      const target = chatId ?? activeRef.current;
      if (!target) throw new Error(translate("aiChats.noActiveChat"));
      const sender = user
        ? {
            id: user.id,
            full_name: profile?.full_name ?? null,
            email: profile?.email ?? user.email ?? null,
            avatar: profile?.avatar ?? null,
          }
        : null;
      const saved = await saveAiMessage({ chatId: target, role, content, metadata, sender });
      if (saved.chat_id === activeRef.current) setMessages((list) => mergeMessages(list, [saved]));
      return saved;
    },
    [user, profile],
  );

  const renameChat = useCallback(async (chatId: string, title: string) => {
    const renamed = await renameAiChat(chatId, title);
    setChats((list) =>
      list.map((chat) => (chat.id === chatId ? { ...renamed, message_count: chat.message_count } : chat)),
    );
  }, []);

  const deleteChat = useCallback(async (chatId: string) => {
    await deleteAiChat(chatId);
    setChats((list) => withoutChat(list, chatId));
    setActiveChatId((current) => (current === chatId ? null : current));
  }, []);

  const projectChats = useMemo(() => projectChatsOf(chats), [chats]);
  return {
    projectId,
    chats,
    projectChats,
    projectChatKinds: useMemo(() => projectChats.map((chat) => chat.kind), [projectChats]),
    activeChat: chats.find((chat) => chat.id === activeChatId) ?? null,
    activeChatId,
    setActiveChatId,
    messages,
    messagesReady,
    setMessages,
    loading,
    openTaskChat,
    openKind,
    appendMessage,
    renameChat,
    deleteChat,
    reload,
  };
}

export type ProjectAiChats = ReturnType<typeof useProjectAiChats>;
