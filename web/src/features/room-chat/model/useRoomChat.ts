// The room chat of the room the user is in: the mesh to the others in the
// room, the messages of this page's life, typing, reactions, unread marks and
// what each person's bubble says now.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { sfuIceServers } from "@/features/calls";
import type { OfficeRuntime } from "@/features/office";
import { translate } from "@/platform/i18n/translator";
import { isAgentRuntimeAvailable, isDesktopApp } from "@/platform/shell/desktop";
import { chatScopeKey, chatScopeStore, type ChatMessage } from "./chatStore";
import { acquireMesh, type MeshHandle } from "./meshRegistry";
import type { MeshTarget, PeerLike } from "./mesh";
import { NativeDataPeer } from "./nativeDataPeer";
import { reactionById, type ReactionId } from "./reactions";
import { speechChunks, speechLinks } from "./speech";
import { useRoomAgentReplies } from "./useRoomAgentReplies";
import { MAX_TEXT_CHARS } from "./wire";

const TYPING_SEND_MS = 800;
const TYPING_IDLE_MS = 2500;
const TYPING_SHOWN_MS = 3000;
const REACTION_SHOWN_MS = 8000;
export const TYPING_BUBBLE = "•••";

export type ChatPerson = { id: string; name: string; kind: "human" | "agent" };

export type RoomChat = {
  selfId: string;
  unreadCount: number;
  markRead: () => void;
  supported: boolean;
  canSend: boolean;
  thinking: string[];
  roomPeerIds: string[];
  messages: readonly ChatMessage[];
  names: ReadonlyMap<string, string>;
  draft: string;
  changeDraft: (text: string) => void;
  send: () => boolean;
  sendReaction: (id: ReactionId) => boolean;
  reaction: (userId: string) => ReactionId | null;
  bubble: (userId: string) => string | null;
  /** The links the user's bubble may show, by their label. */
  bubbleLinks: (userId: string) => ReadonlyMap<string, string>;
  connected: string[];
  error: string | null;
  stopTyping: () => void;
};

export function chatSupported(): boolean {
  return isDesktopApp() || typeof RTCPeerConnection !== "undefined";
}

function createPeer(): PeerLike {
  const iceServers = sfuIceServers();
  if (isDesktopApp()) return new NativeDataPeer(iceServers);
  return new RTCPeerConnection({ iceServers }) as unknown as PeerLike;
}

/** The speech text the user's latest plain message shows at the given time, or null. */
export function speechAt(message: ChatMessage | null, at: number): string | null {
  if (!message) return null;
  const age = at - message.at;
  const chunk = speechChunks(message.text).find((part) => age >= part.start && age < part.end);
  return chunk?.text ?? null;
}

/** The next instant a bubble or reaction of these messages changes after `at`, or null. */
export function nextBubbleChange(latest: Iterable<ChatMessage>, typingStamps: Iterable<number>, at: number) {
  let next = Infinity;
  const consider = (instant: number) => {
    if (instant > at && instant < next) next = instant;
  };
  for (const message of latest) {
    if (message.reaction) consider(message.at + REACTION_SHOWN_MS);
    else
      for (const chunk of speechChunks(message.text)) [chunk.start, chunk.end].forEach((t) => consider(message.at + t));
  }
  for (const stamp of typingStamps) if (stamp > 0) consider(stamp + TYPING_SHOWN_MS);
  return Number.isFinite(next) ? next : null;
}

/** The agents of the teams associated with the room, by name. */
export function roomAgents(office: OfficeRuntime, roomId: string | null): ChatPerson[] {
  const room = office.data.rooms.find((entry) => entry.id === roomId);
  if (!room) return [];
  const ids = new Set(
    office.data.teams.filter((team) => room.associated_team_ids.includes(team.id)).flatMap((team) => team.agent_ids),
  );
  return office.data.agents
    .filter((agent) => ids.has(agent.id))
    .map((agent) => ({ id: agent.id, name: agent.name, kind: "agent" as const }));
}

export type RoomChatOptions = {
  /** The room under which agents are asked; the chat's room by default. */
  aiRoomId?: string | null;
};

export function useRoomChat(
  office: OfficeRuntime,
  people: readonly ChatPerson[],
  options: RoomChatOptions = {},
): RoomChat {
  const accountId = office.data.account_id;
  const selfId = office.userId;
  const room = office.room;
  const collaboration = office.collaboration;
  const sessionId = collaboration.sessionId;
  const enabled = !!accountId && !!room && !room.archived_at && !!sessionId;
  const scope = room ? chatScopeKey(accountId, selfId, room.id, room.is_guest ? sessionId : null) : "";
  const store = useMemo(() => (scope ? chatScopeStore(scope) : null), [scope]);
  useSyncExternalStore(
    (listener) => store?.subscribe(listener) ?? (() => undefined),
    () => store?.version() ?? 0,
  );
  const supported = chatSupported();

  const participants = enabled ? (collaboration.snapshot?.participants ?? []) : [];
  const roomPeerIds = [...new Set(participants.map((entry) => entry.user_id).filter((id) => id !== selfId))].sort();
  const peerKey = roomPeerIds.join(",");

  // Names and agents of the scope, from the snapshot and the given people.
  if (store) {
    for (const entry of participants) store.names.set(entry.user_id, entry.name);
    for (const person of people) store.names.set(person.id, person.name);
    store.agents.clear();
    for (const person of people) if (person.kind === "agent") store.agents.add(person.id);
  }

  const sessions = office.presence.sessions;
  const targets: MeshTarget[] = useMemo(() => {
    const list: MeshTarget[] = [];
    for (const peer of peerKey ? peerKey.split(",") : []) {
      const own = sessions.filter((session) => session.userId === peer);
      if (own.length === 0) list.push(peer);
      else for (const session of own) list.push({ id: session.sessionId, userId: peer });
    }
    return list;
  }, [peerKey, sessions]);

  const presenceRef = useRef(office.presence);
  presenceRef.current = office.presence;
  const handleRef = useRef<MeshHandle | null>(null);
  const [connected, setConnected] = useState<string[]>([]);
  const ready = office.presence.presenceReady && enabled && supported;
  const presenceSession = office.presence.selfSessionId;
  useEffect(() => {
    if (!ready || !room) return;
    const handle = acquireMesh({
      scope,
      userId: selfId,
      roomId: room.id,
      sessionId: presenceSession,
      createPeer,
      signal: (payload) => presenceRef.current.broadcastChatSignal(payload),
      subscribeSignals: (listener) => presenceRef.current.subscribeChatSignals(listener),
    });
    handleRef.current = handle;
    const refresh = () => setConnected(handle.mesh.connected());
    const stop = handle.onChange(refresh);
    refresh();
    return () => {
      stop();
      handle.release();
      handleRef.current = null;
      setConnected([]);
    };
  }, [ready, scope, selfId, room?.id, presenceSession]);
  useEffect(() => {
    handleRef.current?.setTargets(targets);
  }, [targets, ready, scope]);

  // Typing.
  const [draft, setDraft] = useState("");
  const [ownTypingAt, setOwnTypingAt] = useState(0);
  const lastTypingSent = useRef(0);
  const idleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sendTyping = useCallback((active: boolean) => {
    handleRef.current?.mesh.send({ type: "typing", active });
    lastTypingSent.current = active ? Date.now() : 0;
  }, []);
  const stopTyping = useCallback(() => {
    if (idleTimer.current) clearTimeout(idleTimer.current);
    idleTimer.current = null;
    setOwnTypingAt(0);
    sendTyping(false);
  }, [sendTyping]);
  useEffect(() => () => void (idleTimer.current && clearTimeout(idleTimer.current)), []);
  const changeDraft = useCallback(
    (text: string) => {
      const next = text.slice(0, MAX_TEXT_CHARS);
      setDraft(next);
      const at = Date.now();
      setOwnTypingAt(at);
      const blank = next.trim() === "";
      if (blank || at - lastTypingSent.current >= TYPING_SEND_MS) sendTyping(!blank);
      if (idleTimer.current) clearTimeout(idleTimer.current);
      idleTimer.current = setTimeout(() => sendTyping(false), TYPING_IDLE_MS);
    },
    [sendTyping],
  );

  const [chatError, setChatError] = useState<string | null>(null);
  const agentIds = new Set(people.filter((person) => person.kind === "agent").map((person) => person.id));
  const agentsPresent = agentIds.size > 0 && isAgentRuntimeAvailable();
  const agents = useRoomAgentReplies(
    scope,
    accountId,
    options.aiRoomId ?? room?.id ?? null,
    people,
    (reply, reachedIds) => {
      if (!store?.add(reply)) return;
      const replyTo = reply.id.slice(0, reply.id.length - reply.senderId.length - 1);
      handleRef.current?.mesh.send(
        { type: "agent-message", id: reply.id, agentId: reply.senderId, replyTo, text: reply.text },
        [...reachedIds],
      );
    },
    setChatError,
  );
  const deliver = (
    message: ChatMessage,
    wire: { type: "message"; id: string; text: string; reaction?: ReactionId },
  ) => {
    if (!store || !enabled) return false;
    const reached = handleRef.current?.mesh.send(wire) ?? [];
    if (reached.length === 0 && !agentsPresent) {
      setChatError(translate("roomChat.nobodyConnected"));
      return false;
    }
    const added = store.add(message);
    setChatError(reached.length < roomPeerIds.length ? translate("roomChat.sentToConnectedOnly") : null);
    if (added && !message.reaction) agents.ask(message, store.messages(), reached);
    return true;
  };
  const send = () => {
    const text = draft.trim();
    if (!text || !room || !accountId) return false;
    const message: ChatMessage = { id: crypto.randomUUID(), senderId: selfId, text, at: Date.now() };
    if (!deliver(message, { type: "message", id: message.id, text })) return false;
    stopTyping();
    setDraft("");
    return true;
  };
  const sendReaction = (id: ReactionId) => {
    const reaction = reactionById(id);
    if (!reaction || !room || !accountId) return false;
    const message: ChatMessage = {
      id: crypto.randomUUID(),
      senderId: selfId,
      text: reaction.emoji,
      at: Date.now(),
      reaction: reaction.id,
    };
    return deliver(message, { type: "message", id: message.id, text: reaction.emoji, reaction: reaction.id });
  };

  const messages = store?.messages() ?? [];
  const unread = messages.filter((message) => message.senderId !== selfId && !store?.isRead(message));
  const markRead = useCallback(() => {
    if (store) store.markRead(store.messages().filter((message) => message.senderId !== selfId));
  }, [store, selfId]);

  // Bubbles and reactions, re-rendered when one of them changes.
  const [, setTick] = useState(0);
  const now = Date.now();
  const latestBySender = new Map<string, ChatMessage>();
  const latestPlain = new Map<string, ChatMessage>();
  for (const message of messages) {
    latestBySender.set(message.senderId, message);
    if (!message.reaction) latestPlain.set(message.senderId, message);
  }
  const typingStamps = new Map(store?.typing ?? []);
  if (draft.trim()) typingStamps.set(selfId, ownTypingAt);
  const next = nextBubbleChange(latestBySender.values(), typingStamps.values(), now);
  useEffect(() => {
    if (next === null) return;
    const timer = setTimeout(() => setTick((tick) => tick + 1), Math.max(0, next - Date.now()) + 5);
    return () => clearTimeout(timer);
  }, [next]);

  const reaction = (userId: string): ReactionId | null => {
    const latest = latestBySender.get(userId);
    return latest?.reaction && now - latest.at < REACTION_SHOWN_MS ? latest.reaction : null;
  };
  const lastAgentSender = [...messages].reverse().find((message) => agentIds.has(message.senderId))?.senderId;
  const bubble = (userId: string): string | null => {
    if (userId !== selfId && !roomPeerIds.includes(userId) && !agentIds.has(userId)) return null;
    if (agents.thinking.includes(userId)) return TYPING_BUBBLE;
    if (agentIds.has(userId) && userId !== lastAgentSender) return null;
    const typedAt = typingStamps.get(userId) ?? 0;
    const reactedAt =
      [...messages].reverse().find((message) => message.senderId === userId && message.reaction)?.at ?? 0;
    if (typedAt > 0 && now - typedAt < TYPING_SHOWN_MS && typedAt > reactedAt) return TYPING_BUBBLE;
    return speechAt(latestPlain.get(userId) ?? null, now);
  };

  const canSend = enabled && supported && (connected.length > 0 || agentsPresent);
  return {
    selfId,
    unreadCount: unread.length,
    markRead,
    supported,
    canSend,
    thinking: agents.thinking,
    roomPeerIds,
    messages,
    names: store?.names ?? new Map(),
    draft,
    changeDraft,
    send,
    sendReaction,
    reaction,
    bubble,
    bubbleLinks: (userId: string) => speechLinks(latestPlain.get(userId)?.text ?? ""),
    connected,
    error: collaboration.error ?? chatError,
    stopTyping,
  };
}
