// What a page keeps of one room chat scope: its messages (at most 500, each
// (id, sender) once), the keys read, the names of the participants and who
// is typing. Shared by every component of the same scope for the page's life.
import type { ReactionId } from "./reactions";

export const MAX_STORED_MESSAGES = 500;

export type ChatMessage = { id: string; senderId: string; text: string; at: number; reaction?: ReactionId };

export type ChatScopeStore = {
  messages(): readonly ChatMessage[];
  /** Stores the message; false when one with the same id and sender is held. */
  add(message: ChatMessage): boolean;
  has(id: string, senderId: string): boolean;
  find(id: string, senderId: string): ChatMessage | null;
  isRead(message: ChatMessage): boolean;
  markRead(messages: readonly ChatMessage[]): void;
  names: Map<string, string>;
  /** The agents among the people of the scope. */
  agents: Set<string>;
  /** The last time each sender was seen typing; 0 once they stopped. */
  typing: Map<string, number>;
  setTyping(senderId: string, at: number): void;
  subscribe(listener: () => void): () => void;
  version(): number;
};

export function chatScopeKey(accountId: string, userId: string, roomId: string, historyScope?: string | null) {
  return `${accountId}:${userId}:${roomId}${historyScope ? `:${historyScope}` : ""}`;
}

export const messageKey = (message: { id: string; senderId: string }) => `${message.senderId}:${message.id}`;

export function createChatScopeStore(): ChatScopeStore {
  let messages: ChatMessage[] = [];
  const held = new Map<string, ChatMessage>();
  const read = new Set<string>();
  const listeners = new Set<() => void>();
  let version = 0;
  const changed = () => {
    version += 1;
    for (const listener of listeners) listener();
  };
  return {
    messages: () => messages,
    add(message) {
      const key = messageKey(message);
      if (held.has(key)) return false;
      held.set(key, message);
      messages = [...messages, message].sort((a, b) => a.at - b.at);
      while (messages.length > MAX_STORED_MESSAGES) {
        const dropped = messages.shift()!;
        held.delete(messageKey(dropped));
        read.delete(messageKey(dropped));
      }
      changed();
      return true;
    },
    has: (id, senderId) => held.has(messageKey({ id, senderId })),
    find: (id, senderId) => held.get(messageKey({ id, senderId })) ?? null,
    isRead: (message) => read.has(messageKey(message)),
    markRead(list) {
      let any = false;
      for (const message of list) {
        const key = messageKey(message);
        if (!read.has(key) && held.has(key)) {
          read.add(key);
          any = true;
        }
      }
      if (any) changed();
    },
    names: new Map(),
    agents: new Set(),
    typing: new Map(),
    setTyping(senderId, at) {
      if ((this.typing.get(senderId) ?? 0) === at) return;
      this.typing.set(senderId, at);
      changed();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    version: () => version,
  };
}

const scopes = new Map<string, ChatScopeStore>();

/** The page-wide store of a chat scope, made on first use. */
export function chatScopeStore(scope: string): ChatScopeStore {
  let store = scopes.get(scope);
  if (!store) {
    store = createChatScopeStore();
    scopes.set(scope, store);
  }
  return store;
}

/**
 * Stores an agent's answer relayed by the person who asked it: the agent must
 * be one of the scope's, the question held and sent by that person, and the
 * id the question's id and the agent's.
 */
export function acceptAgentMessage(
  store: ChatScopeStore,
  relayerId: string,
  message: { id: string; agentId: string; replyTo: string; text: string },
  at: number,
): boolean {
  if (!store.agents.has(message.agentId) || !store.has(message.replyTo, relayerId)) return false;
  if (message.id !== `${message.replyTo}:${message.agentId}`) return false;
  return store.add({ id: message.id, senderId: message.agentId, text: message.text, at });
}

/**
 * A line only this page shows in the room's chat (a notice such as someone
 * sitting down at a game table), stored like a message of its sender.
 */
export function postLocalChatLine(
  scope: { accountId: string; userId: string; roomId: string; historyScope?: string | null },
  line: ChatMessage,
): boolean {
  return chatScopeStore(chatScopeKey(scope.accountId, scope.userId, scope.roomId, scope.historyScope)).add(line);
}
