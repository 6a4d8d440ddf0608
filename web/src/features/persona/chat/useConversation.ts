// The persona's conversation of the signed-in user in the current account,
// kept in this computer's storage so that nothing is lost on a reload.
import { useCallback, useEffect, useRef, useState } from "react";
import { playUiSound } from "../mascot/sounds";
import {
  answerQuestion,
  questionText,
  type ChatMessage,
  type ConversationServices,
  LIVE_SERVICES,
} from "./conversation";

const STORED_MESSAGES = 100;
const storageKey = (scope: string) => `plinthwick:tobbin-conversation:${scope}`;

function readStored(scope: string): ChatMessage[] {
  try {
    const value: unknown = JSON.parse(window.localStorage.getItem(storageKey(scope)) ?? "[]");
    if (!Array.isArray(value)) return [];
    return value.filter(
      (item): item is ChatMessage =>
        !!item &&
        typeof item.id === "string" &&
        (item.role === "user" || item.role === "tobbin") &&
        typeof item.text === "string",
    );
  } catch {
    return [];
  }
}

function store(scope: string, messages: ChatMessage[]) {
  try {
    window.localStorage.setItem(storageKey(scope), JSON.stringify(messages.slice(-STORED_MESSAGES)));
  } catch {
    // a full storage keeps the conversation for this session only
  }
}

export function useConversation(scope: string, services: ConversationServices = LIVE_SERVICES) {
  const [messages, setMessages] = useState<ChatMessage[]>(() => readStored(scope));
  const [busy, setBusy] = useState(false);
  const session = useRef<string | null>(null);
  const latest = useRef(messages);
  latest.current = messages;

  useEffect(() => setMessages(readStored(scope)), [scope]);
  useEffect(() => store(scope, messages), [scope, messages]);

  const ask = useCallback(
    async (draft: string) => {
      const question = questionText(draft);
      if (!question || session.current) return;
      const history = latest.current;
      const asked: ChatMessage = { id: crypto.randomUUID(), role: "user", text: question };
      setMessages((current) => [...current, asked]);
      const sessionKey = `tobbin-chat:${crypto.randomUUID()}`;
      session.current = sessionKey;
      setBusy(true);
      playUiSound("send");
      try {
        const answer = await answerQuestion(question, history, sessionKey, services);
        if (session.current !== sessionKey) return;
        setMessages((current) => [...current, { id: crypto.randomUUID(), role: "tobbin", text: answer }]);
        playUiSound("reply");
      } catch (failure) {
        if (session.current !== sessionKey) return;
        const text = failure instanceof Error ? failure.message : String(failure);
        setMessages((current) => [...current, { id: crypto.randomUUID(), role: "tobbin", text, failed: true }]);
      } finally {
        if (session.current === sessionKey) {
          session.current = null;
          setBusy(false);
        }
      }
    },
    [services],
  );

  const stop = useCallback(() => {
    const running = session.current;
    if (!running) return;
    session.current = null;
    setBusy(false);
    void services.abort(running).catch(() => undefined);
  }, [services]);

  const clear = useCallback(() => {
    stop();
    setMessages([]);
  }, [stop]);

  return { messages, busy, ask, stop, clear };
}
