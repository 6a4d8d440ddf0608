// This page's session on the account's app presence channel: heartbeats to
// the backend, the tracked payload under the session's key, and the people
// present with their grace period.
import { useEffect, useMemo, useRef, useState } from "react";
import { backendClient, callOfficeRpc, leaveAppPresenceOnExit } from "@/platform/backend";
import { isDesktopApp } from "@/platform/shell/desktop";
import { heardPlaceOf, type PlaceNotice, type PublishedPlace } from "../model/heardPlaces";
import { createGraceList, createPresencePublisher, type PresencePublisher } from "../model/presencePublisher";

const HEARTBEAT_MS = 60_000;

export type PresenceSession = { userId: string; sessionId: string; inCall: boolean; canCall: boolean };
/** A room chat pairing signal; its "from" is stamped by the backend with the sender's verified id. */
export type ChatSignalListener = (payload: Record<string, unknown>) => void;
const CHAT_SIGNAL_EVENT = "office-chat-signal";
/** A user's new place after a seat move; its "from" is stamped by the backend as the chat signal's is. */
const PLACE_EVENT = "office-place";

export type OfficePresence = {
  presenceReady: boolean;
  sessions: PresenceSession[];
  presentUserIds: string[];
  selfSessionId: string;
  /** Tells the others where this user sits now (once saved), so that they show it and read the roster again. */
  announceMove: (place: PublishedPlace) => void;
  setMyInCall: (inCall: boolean) => void;
  /** Broadcasts a room chat signal to the account; false when the channel is not joined or refused it. */
  broadcastChatSignal: (payload: Record<string, unknown>) => Promise<boolean>;
  subscribeChatSignals: (listener: ChatSignalListener) => () => void;
};

type Channel = ReturnType<typeof backendClient.channel>;

// The client hands out one channel object per topic: a new page session waits until the last one's is removed.
const removals = new Map<string, Promise<unknown>>();

export function appPresenceTopic(accountId: string): string {
  return `app-presence:${accountId}`;
}

function sessionsOf(state: Record<string, unknown>): PresenceSession[] {
  const sessions: PresenceSession[] = [];
  for (const [key, metas] of Object.entries(state))
    for (const meta of Array.isArray(metas) ? metas : []) {
      const entry = meta as Record<string, unknown>;
      if (typeof entry.user_id !== "string") continue;
      sessions.push({
        userId: entry.user_id,
        sessionId: key,
        inCall: entry.in_call === true,
        canCall: entry.can_call === true,
      });
    }
  return sessions;
}

function sameList(a: readonly string[], b: readonly string[]) {
  return a.length === b.length && a.every((value, index) => value === b[index]);
}

export function useOfficePresence(
  accountId: string | null,
  userId: string | null,
  onPeersChanged: () => void,
  /** A colleague's seat move, as they announced it. */
  onPlaceHeard: (move: PlaceNotice) => void,
): OfficePresence {
  const ids = useMemo(() => ({ sessionId: crypto.randomUUID(), joinNonce: crypto.randomUUID() }), [accountId, userId]);
  const [sessions, setSessions] = useState<PresenceSession[]>([]);
  const [ready, setReady] = useState(false);
  const [present, setPresent] = useState<string[]>([]);
  const publisherRef = useRef<PresencePublisher | null>(null);
  const peersRef = useRef(onPeersChanged);
  peersRef.current = onPeersChanged;
  const placeRef = useRef(onPlaceHeard);
  placeRef.current = onPlaceHeard;
  const channelRef = useRef<Channel | null>(null);
  const chatListeners = useMemo(() => new Set<ChatSignalListener>(), []);
  const readyRef = useRef(false);
  readyRef.current = ready;

  useEffect(() => {
    if (!accountId || !userId) return;
    let ended = false;
    let heartbeat: Promise<unknown> | null = null;
    const beat = (join: boolean) => {
      if (heartbeat) return;
      heartbeat = callOfficeRpc("touch_app_presence", {
        p_account_id: accountId,
        p_status: null,
        p_session_id: ids.sessionId,
        p_join_nonce: ids.joinNonce,
        p_join: join,
      })
        .catch((failure) => console.warn("presence heartbeat failed", failure))
        .finally(() => (heartbeat = null));
    };
    beat(true);
    const timer = setInterval(() => beat(false), HEARTBEAT_MS);
    const onVisible = () => {
      if (document.visibilityState === "visible") beat(true);
    };
    const onPageShow = (event: PageTransitionEvent) => {
      if (event.persisted) beat(true);
    };
    const onPageHide = (event: PageTransitionEvent) => {
      if (!event.persisted) void leaveAppPresenceOnExit({ accountId, ...ids });
    };
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("pageshow", onPageShow);
    window.addEventListener("pagehide", onPageHide);

    const topic = appPresenceTopic(accountId);
    let channel: Channel | null = null;
    const publisher = createPresencePublisher({
      track: (payload) => (channel ? channel.track(payload) : Promise.resolve("closed")),
      payload: (inCall) => ({ user_id: userId, session_id: ids.sessionId, in_call: inCall, can_call: isDesktopApp() }),
      onError: (message) => console.warn(message),
    });
    publisherRef.current = publisher;
    const disconnected = () => {
      setSessions([]);
      setReady(false);
      publisher.setConnected(false);
    };
    void (removals.get(topic) ?? Promise.resolve()).then(() => {
      if (ended) return;
      const joined = backendClient.channel(topic, {
        config: { private: true, presence: { key: ids.sessionId }, broadcast: { ack: true } },
      });
      channel = joined;
      channelRef.current = joined;
      joined
        .on("broadcast", { event: CHAT_SIGNAL_EVENT }, (message: { payload?: unknown }) => {
          const payload = message.payload;
          if (typeof payload !== "object" || payload === null || Array.isArray(payload)) return;
          for (const listener of chatListeners) listener(payload as Record<string, unknown>);
        })
        .on("broadcast", { event: PLACE_EVENT }, (message: { payload?: unknown }) => {
          const move = heardPlaceOf(message.payload);
          if (move && move.userId !== userId) placeRef.current(move);
        })
        .on("presence", { event: "sync" }, () => {
          setSessions(sessionsOf(joined.presenceState()));
          peersRef.current();
        })
        .subscribe((status: string) => {
          if (ended) return;
          if (status === "SUBSCRIBED") {
            setReady(true);
            publisher.setConnected(true);
          } else if (status === "CHANNEL_ERROR" || status === "TIMED_OUT" || status === "CLOSED") {
            if (status !== "CLOSED") console.warn("presence channel error", status);
            disconnected();
          }
        });
    });

    return () => {
      ended = true;
      publisher.stop();
      publisherRef.current = null;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("pageshow", onPageShow);
      window.removeEventListener("pagehide", onPageHide);
      disconnected();
      channelRef.current = null;
      if (channel) {
        const removal = backendClient
          .removeChannel(channel)
          .catch((failure) => console.warn("presence channel removal failed", failure));
        removals.set(topic, removal);
        void removal.then(() => {
          if (removals.get(topic) === removal) removals.delete(topic);
        });
      }
      void Promise.resolve(heartbeat).then(() =>
        callOfficeRpc("leave_app_presence", {
          p_account_id: accountId,
          p_session_id: ids.sessionId,
          p_join_nonce: ids.joinNonce,
        }).catch((failure) => console.warn("presence leave failed", failure)),
      );
    };
  }, [accountId, userId, ids, chatListeners]);

  // The people present now, and those who left within the grace period.
  const grace = useMemo(() => createGraceList(), [accountId, userId]);
  useEffect(() => {
    const online = [...new Set([...sessions.map((session) => session.userId), ...(userId ? [userId] : [])])];
    let timer: ReturnType<typeof setTimeout> | null = null;
    const update = () => {
      const { list, nextChangeIn } = grace.update(online);
      setPresent((previous) => (sameList(previous, list) ? previous : list));
      if (nextChangeIn !== null) timer = setTimeout(update, nextChangeIn + 1);
    };
    update();
    return () => {
      if (timer) clearTimeout(timer);
    };
  }, [sessions, userId, grace]);

  return {
    presenceReady: ready,
    sessions,
    presentUserIds: present,
    selfSessionId: ids.sessionId,
    announceMove: (place) => {
      // The place goes first: the others show it before they work through the new presence entry.
      const channel = channelRef.current;
      if (channel && readyRef.current)
        // The backend replaces "from" with the sender's verified id.
        void channel
          .send({ type: "broadcast", event: PLACE_EVENT, payload: { ...place, from: userId } })
          .then((answer) => {
            if (answer !== "ok") console.warn("presence place broadcast failed", answer);
          })
          .catch((failure) => console.warn("presence place broadcast failed", failure));
      publisherRef.current?.refresh();
    },
    setMyInCall: (inCall) => publisherRef.current?.setInCall(inCall),
    broadcastChatSignal: async (payload) => {
      const channel = channelRef.current;
      if (!channel || !readyRef.current) return false;
      // The backend replaces "from" with the sender's verified id.
      const answer = await channel
        .send({ type: "broadcast", event: CHAT_SIGNAL_EVENT, payload: { ...payload, from: userId } })
        .catch(() => "error");
      return answer === "ok";
    },
    subscribeChatSignals: (listener) => {
      chatListeners.add(listener);
      return () => chatListeners.delete(listener);
    },
  };
}
