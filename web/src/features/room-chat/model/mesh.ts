// The room chat mesh: one data channel "office-chat" to every other person
// (per presence session) in the room, paired over signals on the account's
// presence channel. Between two users the smaller user id offers.
import { parseFrame, type WireMessage } from "./wire";

export const CHAT_LABEL = "office-chat";
const MAX_TOKEN_CHARS = 100;
const MAX_SDP_CHARS = 100_000;
const MAX_CANDIDATES = 100;
const MAX_BUFFERED_BYTES = 64_000;
const RECONNECT_YOUNG_MS = 20_000;
const UNSIGNALLED_YOUNG_MS = 5_000;
const DISCONNECTED_MS = 20_000;
export const MAINTENANCE_MS = 15_000;

/** The parts of a browser data channel the mesh uses. */
export type DataChannelLike = {
  label: string;
  readyState: string;
  bufferedAmount: number;
  onopen: (() => void) | null;
  onclose: (() => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  send(text: string): void;
  close(): void;
};
export type SessionDescription = { type: string; sdp?: string };
/** The parts of a browser peer connection the mesh uses. */
export type PeerLike = {
  connectionState: string;
  signalingState: string;
  localDescription: SessionDescription | null;
  remoteDescription: SessionDescription | null;
  onicecandidate: ((event: { candidate: unknown }) => void) | null;
  onconnectionstatechange: (() => void) | null;
  ondatachannel: ((event: { channel: DataChannelLike }) => void) | null;
  createDataChannel(label: string): DataChannelLike;
  createOffer(): Promise<SessionDescription>;
  createAnswer(): Promise<SessionDescription>;
  setLocalDescription(description: SessionDescription): Promise<void>;
  setRemoteDescription(description: SessionDescription): Promise<void>;
  addIceCandidate(candidate: unknown): Promise<void>;
  close(): void;
};

export type MeshTarget = string | { id: string; userId: string };

export type RoomChatMeshOptions = {
  userId: string;
  roomId: string;
  /** This page's presence session. */
  sessionId: string;
  createPeer: () => PeerLike;
  signal: (payload: Record<string, unknown>) => Promise<boolean>;
  receive: (senderId: string, message: Extract<WireMessage, { type: "message" }>) => void;
  typing: (senderId: string, active: boolean) => void;
  agentMessage: (senderId: string, message: Extract<WireMessage, { type: "agent-message" }>) => void;
  changed: () => void;
  now?: () => number;
  newToken?: () => string;
};

export type RoomChatMesh = {
  update(targets: readonly MeshTarget[]): void;
  signal(payload: unknown): void;
  connected(): string[];
  send(message: WireMessage, targetIds?: readonly string[]): string[];
  /** Closes stale connections and connects again; runs by itself every 15 s. */
  maintain(): void;
  dispose(): void;
};

type Connection = {
  key: string;
  userId: string;
  token: string;
  peer: PeerLike;
  channel: DataChannelLike | null;
  createdAt: number;
  signalled: boolean;
  localCandidates: unknown[];
  remoteCandidates: unknown[];
  work: Promise<unknown>;
  disconnectedAt: number | null;
  closed: boolean;
};

const textOf = (value: unknown, max: number) =>
  typeof value === "string" && value.length > 0 && value.length <= max ? value : null;

function candidateJson(candidate: unknown): unknown {
  const withJson = candidate as { toJSON?: () => unknown } | null;
  return withJson && typeof withJson.toJSON === "function" ? withJson.toJSON() : candidate;
}

export function createRoomChatMesh(options: RoomChatMeshOptions): RoomChatMesh {
  const { userId, roomId, sessionId } = options;
  const now = options.now ?? Date.now;
  const newToken = options.newToken ?? (() => crypto.randomUUID());
  const targets = new Map<string, string>();
  const connections = new Map<string, Connection>();
  let disposed = false;

  const offers = (other: string) => userId < other;

  const send = (connection: Connection, payload: Record<string, unknown>) => {
    const toSession = connection.key !== connection.userId ? connection.key : undefined;
    void options
      .signal({
        roomId,
        to: connection.userId,
        token: connection.token,
        fromSession: sessionId,
        ...(toSession ? { toSession } : {}),
        ...payload,
      })
      .then(
        (ok) => {
          if (!ok) close(connection);
        },
        () => close(connection),
      );
  };

  function close(connection: Connection) {
    if (connection.closed) return;
    connection.closed = true;
    if (connections.get(connection.key) === connection) connections.delete(connection.key);
    try {
      connection.channel?.close();
    } catch {
      /* already closed */
    }
    try {
      connection.peer.close();
    } catch {
      /* already closed */
    }
    options.typing(connection.userId, false);
    options.changed();
  }

  const isTarget = (connection: Connection) => !connection.closed && targets.get(connection.key) === connection.userId;

  function handleFrame(connection: Connection, data: unknown) {
    if (!isTarget(connection)) return;
    const message = parseFrame(data);
    if (!message) return;
    if (message.type === "message") {
      options.receive(connection.userId, message);
      options.typing(connection.userId, false);
    } else if (message.type === "typing") options.typing(connection.userId, message.active);
    else options.agentMessage(connection.userId, message);
  }

  function attachChannel(connection: Connection, channel: DataChannelLike) {
    if (connection.channel || channel.label !== CHAT_LABEL) {
      channel.close();
      return;
    }
    connection.channel = channel;
    channel.onopen = () => options.changed();
    channel.onclose = () => close(connection);
    channel.onmessage = (event) => handleFrame(connection, event.data);
    if (channel.readyState === "open") options.changed();
  }

  function signalDescription(connection: Connection) {
    const description = connection.peer.localDescription;
    if (!description) return;
    send(connection, { sdp: { type: description.type, sdp: description.sdp } });
    connection.signalled = true;
    for (const candidate of connection.localCandidates) send(connection, { candidate });
  }

  function open(key: string, user: string, token: string): Connection {
    const peer = options.createPeer();
    const connection: Connection = {
      key,
      userId: user,
      token,
      peer,
      channel: null,
      createdAt: now(),
      signalled: false,
      localCandidates: [],
      remoteCandidates: [],
      work: Promise.resolve(),
      disconnectedAt: null,
      closed: false,
    };
    connections.set(key, connection);
    peer.onicecandidate = (event) => {
      if (!event.candidate || connection.closed) return;
      const candidate = candidateJson(event.candidate);
      if (!connection.signalled) {
        if (connection.localCandidates.length < MAX_CANDIDATES) connection.localCandidates.push(candidate);
      } else send(connection, { candidate });
    };
    peer.onconnectionstatechange = () => {
      const state = peer.connectionState;
      if (state === "failed" || state === "closed") close(connection);
      else if (state === "disconnected") connection.disconnectedAt ??= now();
      else connection.disconnectedAt = null;
    };
    peer.ondatachannel = (event) => attachChannel(connection, event.channel);
    return connection;
  }

  const serialise = (connection: Connection, step: () => Promise<void>) => {
    connection.work = connection.work.then(async () => {
      if (connection.closed) return;
      try {
        await step();
      } catch {
        close(connection);
      }
    });
  };

  function offer(key: string, user: string) {
    const connection = open(key, user, newToken());
    attachChannel(connection, connection.peer.createDataChannel(CHAT_LABEL));
    serialise(connection, async () => {
      const description = await connection.peer.createOffer();
      await connection.peer.setLocalDescription(description);
      if (!connection.closed) signalDescription(connection);
    });
  }

  function connect() {
    if (disposed) return;
    for (const [key, user] of targets) {
      if (connections.has(key)) continue;
      if (offers(user)) offer(key, user);
      else {
        const toSession = key !== user ? key : undefined;
        void options
          .signal({
            roomId,
            to: user,
            token: newToken(),
            fromSession: sessionId,
            type: "chat-connect",
            ...(toSession ? { toSession } : {}),
          })
          .catch(() => undefined);
      }
    }
  }

  function flushRemoteCandidates(connection: Connection) {
    const queued = connection.remoteCandidates.splice(0);
    return queued.reduce<Promise<void>>(
      (chain, candidate) => chain.then(() => connection.peer.addIceCandidate(candidate)),
      Promise.resolve(),
    );
  }

  function incoming(raw: unknown) {
    if (disposed || typeof raw !== "object" || raw === null) return;
    const payload = raw as Record<string, unknown>;
    const from = payload.from;
    const token = textOf(payload.token, MAX_TOKEN_CHARS);
    if (payload.roomId !== roomId || payload.to !== userId || typeof from !== "string" || !token) return;
    if (payload.toSession !== undefined && payload.toSession !== sessionId) return;
    const fromSession = typeof payload.fromSession === "string" ? payload.fromSession : null;
    const key = fromSession && targets.has(fromSession) ? fromSession : from;
    if (targets.get(key) !== from) return;
    const existing = connections.get(key) ?? null;

    if (payload.type === "chat-connect") {
      if (!offers(from)) return;
      if (existing && now() - existing.createdAt < RECONNECT_YOUNG_MS && existing.channel?.readyState !== "open") {
        if (existing.signalled) signalDescription(existing);
        return;
      }
      if (existing) close(existing);
      offer(key, from);
      return;
    }

    const sdp = payload.sdp as { type?: unknown; sdp?: unknown } | undefined;
    if (sdp && typeof sdp === "object") {
      const text = textOf(sdp.sdp, MAX_SDP_CHARS);
      if (!text) return;
      if (sdp.type === "offer" && !offers(from)) {
        let connection = existing;
        if (connection && connection.token !== token) {
          close(connection);
          connection = null;
        }
        connection ??= open(key, from, token);
        const target = connection;
        serialise(target, async () => {
          await target.peer.setRemoteDescription({ type: "offer", sdp: text });
          await flushRemoteCandidates(target);
          const answer = await target.peer.createAnswer();
          await target.peer.setLocalDescription(answer);
          if (!target.closed) signalDescription(target);
        });
      } else if (sdp.type === "answer" && offers(from) && existing && existing.token === token) {
        serialise(existing, async () => {
          if (existing.peer.signalingState !== "have-local-offer") return;
          await existing.peer.setRemoteDescription({ type: "answer", sdp: text });
          await flushRemoteCandidates(existing);
        });
      }
      return;
    }

    if (payload.candidate !== undefined && existing && existing.token === token) {
      if (existing.peer.remoteDescription) {
        existing.peer.addIceCandidate(payload.candidate).catch(() => close(existing));
      } else if (existing.remoteCandidates.length < MAX_CANDIDATES) existing.remoteCandidates.push(payload.candidate);
    }
  }

  function maintain() {
    if (disposed) return;
    const at = now();
    for (const connection of [...connections.values()]) {
      const age = at - connection.createdAt;
      if (connection.disconnectedAt !== null && at - connection.disconnectedAt >= DISCONNECTED_MS) {
        close(connection);
        continue;
      }
      if (connection.channel?.readyState === "open") continue;
      const settling =
        connection.signalled &&
        ["new", "connecting", "connected"].includes(connection.peer.connectionState) &&
        age < RECONNECT_YOUNG_MS;
      if (!settling && !(!connection.signalled && age < UNSIGNALLED_YOUNG_MS)) close(connection);
    }
    connect();
  }

  const timer = setInterval(maintain, MAINTENANCE_MS);

  return {
    update(next) {
      targets.clear();
      for (const target of next) {
        if (typeof target === "string") targets.set(target, target);
        else targets.set(target.id, target.userId);
      }
      for (const connection of [...connections.values()]) if (!isTarget(connection)) close(connection);
      connect();
    },
    signal: incoming,
    connected: () => [
      ...new Set(
        [...connections.values()]
          .filter((connection) => isTarget(connection) && connection.channel?.readyState === "open")
          .map((connection) => connection.userId),
      ),
    ],
    send(message, targetIds) {
      const reached = new Set<string>();
      const frame = JSON.stringify(message);
      for (const connection of [...connections.values()]) {
        if (!isTarget(connection) || connection.channel?.readyState !== "open") continue;
        if (targetIds && !targetIds.includes(connection.key) && !targetIds.includes(connection.userId)) continue;
        if (connection.channel.bufferedAmount > MAX_BUFFERED_BYTES) continue;
        try {
          connection.channel.send(frame);
          reached.add(connection.userId);
        } catch {
          close(connection);
        }
      }
      return [...reached];
    },
    maintain,
    dispose() {
      disposed = true;
      clearInterval(timer);
      for (const connection of [...connections.values()]) close(connection);
      targets.clear();
    },
  };
}
