import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import {
  deleteOwnProjectMessage,
  loadChatProfile,
  loadChatProfiles,
  loadProjectMessageRows,
  notifyChatMessage,
  saveProjectMessage,
} from "../api/projectMessages";
import {
  emptyProfile,
  mergeProjectMessage,
  OPTIMISTIC_PREFIX,
  type ChatProfile,
  type ProjectMessage,
  type ProjectMessageRow,
} from "./messages";

const messageOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

/**
 * The team chat of one project: loaded once, kept live from the
 * "project-chat" channel, sent with an optimistic copy shown at once.
 */
export function useProjectChat(projectId: string | null, enabled = true) {
  const { user, profile } = useAuth();
  const userId = user?.id ?? null;
  const [messages, setMessages] = useState<ProjectMessage[]>([]);
  // Loading from the start, so a message to open at is looked for once the messages are there.
  const [loading, setLoading] = useState(Boolean(enabled && projectId));
  const [sending, setSending] = useState(false);
  const [updatingId, setUpdatingId] = useState<string | null>(null);
  const [deletingId, setDeletingId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const profiles = useRef(new Map<string, ChatProfile>());
  const messagesRef = useRef(messages);
  messagesRef.current = messages;

  useEffect(() => {
    if (!userId) return;
    const own = profile
      ? { id: userId, email: profile.email ?? "", full_name: profile.full_name, avatar: profile.avatar }
      : { ...emptyProfile(userId), email: user?.email ?? "" };
    profiles.current.set(userId, own);
  }, [userId, profile, user?.email]);

  const withProfile = useCallback(
    (row: ProjectMessageRow): ProjectMessage => ({
      ...row,
      profile: (row.user_id && profiles.current.get(row.user_id)) || emptyProfile(row.user_id ?? ""),
    }),
    [],
  );

  const refetch = useCallback(async () => {
    if (!enabled || !projectId) return;
    setLoading(true);
    try {
      const rows = await loadProjectMessageRows(projectId);
      const authors = [...new Set(rows.flatMap((row) => (row.user_id ? [row.user_id] : [])))];
      for (const card of await loadChatProfiles(authors)) profiles.current.set(card.id, card);
      setMessages(rows.map(withProfile));
      setError(null);
    } catch (failure) {
      setMessages([]);
      setError(messageOf(failure));
    } finally {
      setLoading(false);
    }
  }, [enabled, projectId, withProfile]);

  useEffect(() => {
    setMessages([]);
    void refetch();
  }, [refetch]);

  useEffect(() => {
    if (!enabled || !projectId) return;
    const profileOf = async (authorId: string | null) => {
      if (!authorId) return;
      if (profiles.current.has(authorId)) return;
      profiles.current.set(authorId, (await loadChatProfile(authorId)) ?? emptyProfile(authorId));
    };
    const channel = subscribeCatchingUp(
      createUniqueChannel(`project-chat:${projectId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "project_messages", filter: `project_id=eq.${projectId}` },
        (change) => {
          if (change.eventType === "DELETE") {
            const gone = (change.old as Partial<ProjectMessageRow>).id;
            setMessages((list) => list.filter((message) => message.id !== gone));
            return;
          }
          const row = change.new as ProjectMessageRow;
          if (change.eventType === "UPDATE") {
            setMessages((list) => list.map((message) => (message.id === row.id ? withProfile(row) : message)));
            return;
          }
          void profileOf(row.user_id).then(() => setMessages((list) => mergeProjectMessage(list, withProfile(row))));
        },
      ),
      () => void refetch(),
    );
    return () => void backendClient.removeChannel(channel);
  }, [enabled, projectId, withProfile, refetch]);

  const requireScope = () => {
    if (!projectId || !userId) throw new Error(translate("projects.chatMissingScope"));
    return { projectId, userId };
  };

  const sendMessage = useCallback(
    async (text: string, mentionUserIds: string[]) => {
      const scope = requireScope();
      const content = text.trim();
      if (!content) return;
      const now = new Date().toISOString();
      const optimistic: ProjectMessage = {
        id: OPTIMISTIC_PREFIX + crypto.randomUUID(),
        project_id: scope.projectId,
        user_id: scope.userId,
        content,
        created_at: now,
        updated_at: now,
        profile: profiles.current.get(scope.userId) ?? emptyProfile(scope.userId),
      };
      setMessages((list) => [...list, optimistic]);
      setSending(true);
      try {
        const saved = await saveProjectMessage({ projectId: scope.projectId, content, mentionUserIds });
        setMessages((list) => mergeProjectMessage(list, withProfile(saved), optimistic.id));
        void notifyChatMessage(scope.projectId, saved.id);
      } catch (failure) {
        setMessages((list) => list.filter((message) => message.id !== optimistic.id));
        throw failure;
      } finally {
        setSending(false);
      }
    },
    [projectId, userId, withProfile],
  );

  const editMessage = useCallback(
    async (id: string, text: string, mentionUserIds: string[]) => {
      const scope = requireScope();
      const content = text.trim();
      if (!content) return;
      if (!messagesRef.current.some((message) => message.id === id)) {
        throw new Error(translate("projects.chatMessageNotFound"));
      }
      setUpdatingId(id);
      try {
        const saved = await saveProjectMessage({ projectId: scope.projectId, content, mentionUserIds, messageId: id });
        setMessages((list) => list.map((message) => (message.id === id ? withProfile(saved) : message)));
      } finally {
        setUpdatingId(null);
      }
    },
    [projectId, userId, withProfile],
  );

  /** Deletes one's own message; fails when the backend removed nothing (not one's own, or already gone). */
  const deleteMessage = useCallback(
    async (id: string) => {
      const scope = requireScope();
      setDeletingId(id);
      try {
        const removed = await deleteOwnProjectMessage(scope.projectId, id, scope.userId);
        if (!removed) throw new Error(translate("projects.chatMessageNotFound"));
        setMessages((list) => list.filter((message) => message.id !== id));
      } finally {
        setDeletingId(null);
      }
    },
    [projectId, userId],
  );

  return {
    messages,
    loading,
    sending,
    updatingId,
    deletingId,
    error,
    sendMessage,
    editMessage,
    deleteMessage,
    refetch,
  };
}

export type ProjectChatState = ReturnType<typeof useProjectChat>;
