// The persona's conversation in one scope (the account, the user and the
// project or none): the stored messages, kept live, and one question at a
// time asked through the office jobs.
import { useCallback, useEffect, useRef, useState } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import { playUiSound } from "../mascot/sounds";
import {
  askTobbin,
  LIVE_SERVICES,
  MESSAGE_PAGE,
  messageOfRow,
  questionText,
  type ChatMessage,
  type ConversationScope,
  type ConversationServices,
  type MessageRow,
} from "./conversation";

export type MessageStore = {
  load(scope: ConversationScope): Promise<MessageRow[]>;
  remove(scope: ConversationScope): Promise<void>;
  /** Calls back with every new message of the user in the account; answers the unsubscribe. */
  follow(scope: ConversationScope, onRow: (row: MessageRow) => void): () => void;
};

const scoped = <Q extends { is(c: string, v: null): Q; eq(c: string, v: string): Q }>(
  query: Q,
  scope: ConversationScope,
) => (scope.projectId ? query.eq("project_id", scope.projectId) : query.is("project_id", null));

export const LIVE_MESSAGES: MessageStore = {
  async load(scope) {
    const query = backendClient
      .from("office_brain_messages")
      .select("*")
      .eq("account_id", scope.accountId)
      .eq("user_id", scope.userId);
    const { data, error } = await scoped(query, scope)
      .order("created_at", { ascending: false })
      .order("id", { ascending: false })
      .limit(MESSAGE_PAGE);
    if (error) throw new Error(error.message);
    return ((data ?? []) as MessageRow[]).reverse();
  },
  async remove(scope) {
    const query = backendClient
      .from("office_brain_messages")
      .delete()
      .eq("account_id", scope.accountId)
      .eq("user_id", scope.userId);
    const { error } = await scoped(query, scope);
    if (error) throw new Error(translate("tobbin.clearFailed"));
  },
  follow(scope, onRow) {
    // Messages that may have come with no event are read again and handed on like new ones.
    const catchUp = () =>
      void LIVE_MESSAGES.load(scope).then(
        (rows) => rows.forEach(onRow),
        () => undefined,
      );
    const channel = subscribeCatchingUp(
      createUniqueChannel(`tobbin-messages:${scope.accountId}:${scope.userId}`, backendClient).on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "office_brain_messages", filter: `user_id=eq.${scope.userId}` },
        (change: { new: MessageRow & { account_id?: string } }) => {
          if (change.new.account_id === scope.accountId && (change.new.project_id ?? null) === scope.projectId)
            onRow(change.new);
        },
      ),
      catchUp,
    );
    return () => void backendClient.removeChannel(channel);
  },
};

/** Messages merged by id and sorted by time, then id. */
export function mergeMessages(current: ChatMessage[], added: ChatMessage[]): ChatMessage[] {
  const byId = new Map(current.map((message) => [message.id, message]));
  for (const message of added) byId.set(message.id, message);
  return [...byId.values()].sort((a, b) =>
    a.createdAt === b.createdAt ? a.id.localeCompare(b.id) : a.createdAt.localeCompare(b.createdAt),
  );
}

/** What the conversation takes from the persona's observation of the office. */
export type ConversationObservation = { since: string | null; refresh(): Promise<void> };

export type Conversation = {
  /** Questions are asked from the desktop application only. */
  desktop: boolean;
  messages: ChatMessage[];
  loading: boolean;
  busy: boolean;
  clearing: boolean;
  progress: string | null;
  preview: string;
  error: string | null;
  ask(draft: string): Promise<void>;
  stop(): void;
  clear(): void;
};

export function useConversation(
  scope: ConversationScope | null,
  services: ConversationServices = LIVE_SERVICES,
  store: MessageStore = LIVE_MESSAGES,
  observation: ConversationObservation | null = null,
): Conversation {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [clearing, setClearing] = useState(false);
  const [progress, setProgress] = useState<string | null>(null);
  const [preview, setPreview] = useState("");
  const [error, setError] = useState<string | null>(null);
  const running = useRef<{ controller: AbortController; jobId: string | null } | null>(null);
  const key = scope ? `${scope.accountId}:${scope.userId}:${scope.projectId ?? ""}` : "";
  const scopeRef = useRef(scope);
  scopeRef.current = scope;
  const observationRef = useRef(observation);
  observationRef.current = observation;

  useEffect(() => {
    const current = scopeRef.current;
    setMessages([]);
    setPreview("");
    setError(null);
    if (!current) return;
    let live = true;
    setLoading(true);
    store
      .load(current)
      .then((rows) => live && setMessages((shown) => mergeMessages(shown, rows.map(messageOfRow))))
      .catch((failure: Error) => live && setError(failure.message))
      .finally(() => live && setLoading(false));
    const stopFollowing = store.follow(current, (row) =>
      setMessages((shown) => mergeMessages(shown, [messageOfRow(row)])),
    );
    return () => {
      live = false;
      stopFollowing();
    };
  }, [key, store]);

  const ask = useCallback(
    async (draft: string) => {
      const current = scopeRef.current;
      const question = questionText(draft);
      if (!current || !question || running.current || clearing) return;
      if (!services.desktop()) {
        setError(translate("tobbin.desktopChatRequired"));
        return;
      }
      const controller = new AbortController();
      const request = { controller, jobId: null as string | null };
      running.current = request;
      const id = crypto.randomUUID();
      let confirmed = false;
      playUiSound("send");
      setMessages((shown) =>
        mergeMessages(shown, [
          { id, role: "user", text: question, citations: [], actions: [], createdAt: new Date().toISOString() },
        ]),
      );
      setBusy(true);
      setError(null);
      setProgress(translate("tobbin.reading"));
      try {
        const { message } = await askTobbin(
          { ...current, id, question, since: observationRef.current?.since ?? null },
          controller.signal,
          {
            onUserMessage: (row) => {
              confirmed = true;
              setMessages((shown) => mergeMessages(shown, [row]));
            },
            onProgress: (text) => !controller.signal.aborted && setProgress(text),
            onPreview: (text) => !controller.signal.aborted && setPreview(text),
            onJob: (jobId) => {
              request.jobId = jobId;
            },
          },
          services,
        );
        if (controller.signal.aborted) return;
        playUiSound("reply");
        setMessages((shown) => mergeMessages(shown, [message]));
        void observationRef.current?.refresh();
      } catch (failure) {
        if (!confirmed) setMessages((shown) => shown.filter((message) => message.id !== id));
        if (!controller.signal.aborted)
          setError(
            failure instanceof Error && failure.message ? failure.message : translate("tobbin.answerUnavailable"),
          );
      } finally {
        if (running.current === request) running.current = null;
        setBusy(false);
        setProgress(null);
        setPreview("");
      }
    },
    [clearing, services],
  );

  const stop = useCallback(() => {
    const request = running.current;
    if (!request) return;
    request.controller.abort();
    setPreview("");
    if (request.jobId) void services.cancel(request.jobId).catch((failure: Error) => setError(failure.message));
  }, [services]);

  const clear = useCallback(() => {
    const current = scopeRef.current;
    if (!current || running.current) return;
    setClearing(true);
    store
      .remove(current)
      .then(() => setMessages([]))
      .catch((failure: Error) => setError(failure.message))
      .finally(() => setClearing(false));
  }, [store]);

  return { desktop: services.desktop(), messages, loading, busy, clearing, progress, preview, error, ask, stop, clear };
}
