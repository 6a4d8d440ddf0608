// Direct call signalling: the `calls` rows announce invitations, answers and
// ends; the private channel "call:<id>" carries offers, answers, candidates
// and small state messages between the two parties.
import type { SupabaseClient } from "@supabase/supabase-js";
import { followCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import type { Candidate, Sdp } from "./nativePeer";

export const CALL_STATUSES = ["ringing", "active", "ended", "rejected", "missed", "failed"] as const;
export type CallStatus = (typeof CALL_STATUSES)[number];

export interface CallRecord {
  id: string;
  account_id: string;
  caller_id: string;
  callee_id: string;
  status: CallStatus;
  created_at: string;
  started_at: string | null;
  ended_at: string | null;
  proximity?: true;
}

export interface RowChange {
  eventType: "INSERT" | "UPDATE" | "DELETE";
  row: unknown;
  previousStatus: string | null;
}

export const BROADCAST_EVENTS = [
  "webrtc_offer",
  "webrtc_answer",
  "ice_candidate",
  "call_accept",
  "call_reject",
  "call_end",
  "call_busy",
  "call_invite",
  "screen_share",
  "mic_state",
] as const;
export type BroadcastEvent = (typeof BROADCAST_EVENTS)[number];

export type SignalEvent =
  | { type: "call_invite" | "call_accept" | "call_reject" | "call_end"; call: CallRecord; fromChannel?: true }
  | { type: "webrtc_offer" | "webrtc_answer"; callId: string; senderId: string; sdp: Sdp }
  | { type: "ice_candidate"; callId: string; senderId: string; candidate: Candidate }
  | { type: "screen_share"; callId: string; senderId: string; sharing: boolean }
  | { type: "mic_state"; callId: string; senderId: string; enabled: boolean }
  | { type: "call_busy"; callId: string; senderId: string };

export type OutgoingSignal =
  | { type: "webrtc_offer" | "webrtc_answer"; callId: string; sdp: Sdp }
  | { type: "ice_candidate"; callId: string; candidate: Candidate }
  | { type: "screen_share"; callId: string; sharing: boolean }
  | { type: "mic_state"; callId: string; enabled: boolean }
  | { type: "call_end" | "call_busy"; callId: string };

export interface CallChannel {
  send(event: BroadcastEvent, payload: Record<string, unknown>): Promise<void>;
  leave(): Promise<void>;
}

export interface SignallingTransport {
  /** `missed` hears whenever call rows may have changed with no event (the socket was away). */
  subscribeCalls(onChange: (change: RowChange) => void, missed: () => void): Promise<() => void>;
  /** The rows of the user's ringing and active calls and of the calls named. */
  readCalls(ids: readonly string[]): Promise<unknown[]>;
  joinCall(callId: string, onMessage: (message: { event: string; payload: unknown }) => void): Promise<CallChannel>;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown) => (typeof value === "string" ? value : "");
const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);

export function parseCallRecord(row: unknown): CallRecord | null {
  if (!isObject(row)) return null;
  const { id, caller_id, callee_id, status } = row;
  if (typeof id !== "string" || !id || typeof caller_id !== "string" || typeof callee_id !== "string") return null;
  if (typeof status !== "string" || !(CALL_STATUSES as readonly string[]).includes(status)) return null;
  return {
    id,
    account_id: text(row.account_id),
    caller_id,
    callee_id,
    status: status as CallStatus,
    created_at: text(row.created_at),
    started_at: textOrNull(row.started_at),
    ended_at: textOrNull(row.ended_at),
    ...(row.proximity === true ? { proximity: true as const } : {}),
  };
}

export function rowChangeToEvent(change: RowChange, userId: string): SignalEvent | null {
  const call = parseCallRecord(change.row);
  if (!call || (call.caller_id !== userId && call.callee_id !== userId)) return null;
  if (change.eventType === "INSERT") {
    return call.status === "ringing" && call.callee_id === userId ? { type: "call_invite", call } : null;
  }
  if (change.eventType !== "UPDATE" || call.status === change.previousStatus) return null;
  if (call.status === "active") return { type: "call_accept", call };
  if (call.status === "rejected") return { type: "call_reject", call };
  if (call.status === "ended" || call.status === "missed" || call.status === "failed")
    return { type: "call_end", call };
  return null;
}

/** What a call's current row stands for, for a page that missed how it got there. */
export function currentCallEvent(row: unknown, userId: string): SignalEvent | null {
  const ringing = isObject(row) && row.status === "ringing";
  return rowChangeToEvent({ eventType: ringing ? "INSERT" : "UPDATE", row, previousStatus: null }, userId);
}

function parseSdp(value: unknown): Sdp | null {
  if (!isObject(value) || (value.type !== "offer" && value.type !== "answer")) return null;
  return typeof value.sdp === "string" && value.sdp ? { type: value.type, sdp: value.sdp } : null;
}

export function broadcastToEvent(
  message: { event: string; payload: unknown },
  callId: string,
  userId: string,
): SignalEvent | null {
  const { event, payload } = message;
  if (!(BROADCAST_EVENTS as readonly string[]).includes(event) || !isObject(payload)) return null;
  const senderId = payload.sender_id;
  if (typeof senderId !== "string" || !senderId || senderId === userId || payload.call_id !== callId) return null;
  switch (event as BroadcastEvent) {
    case "webrtc_offer":
    case "webrtc_answer": {
      const sdp = parseSdp(payload.sdp);
      return sdp ? { type: event as "webrtc_offer" | "webrtc_answer", callId, senderId, sdp } : null;
    }
    case "ice_candidate":
      return isObject(payload.candidate)
        ? { type: "ice_candidate", callId, senderId, candidate: payload.candidate as unknown as Candidate }
        : null;
    case "screen_share":
      return { type: "screen_share", callId, senderId, sharing: payload.sharing === true };
    case "mic_state":
      return typeof payload.enabled === "boolean"
        ? { type: "mic_state", callId, senderId, enabled: payload.enabled }
        : null;
    case "call_busy":
      return { type: "call_busy", callId, senderId };
    case "call_end":
      return {
        type: "call_end",
        fromChannel: true,
        call: {
          id: callId,
          account_id: "",
          caller_id: senderId,
          callee_id: userId,
          status: "ended",
          created_at: "",
          started_at: null,
          ended_at: null,
        },
      };
    default:
      return null;
  }
}

function payloadOf(event: OutgoingSignal, userId: string): Record<string, unknown> {
  const payload: Record<string, unknown> = { sender_id: userId, call_id: event.callId };
  if (event.type === "screen_share") payload.sharing = event.sharing;
  if (event.type === "mic_state") payload.enabled = event.enabled;
  if (event.type === "webrtc_offer" || event.type === "webrtc_answer") payload.sdp = event.sdp;
  if (event.type === "ice_candidate") payload.candidate = event.candidate;
  return payload;
}

interface ChannelEntry {
  channel: CallChannel | null;
  opening: Promise<CallChannel | null>;
}

export class CallSignalling {
  private readonly listeners = new Set<(event: SignalEvent) => void>();
  private stopped = false;
  private unsubscribe: (() => void) | null = null;
  private starting: Promise<void> | null = null;
  private readonly entries = new Map<string, ChannelEntry>();
  // The calls this page was told of or joined, read again when events may have been missed.
  private readonly followed = new Set<string>();

  constructor(
    private readonly userId: string,
    private readonly transport: SignallingTransport,
  ) {}

  onEvent(listener: (event: SignalEvent) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit(event: SignalEvent | null): void {
    if (!event) return;
    if ("call" in event && event.type !== "call_end" && event.type !== "call_reject") this.followed.add(event.call.id);
    for (const listener of [...this.listeners]) listener(event);
  }

  start(): Promise<void> {
    if (this.starting) return this.starting;
    if (this.stopped || this.unsubscribe) return Promise.resolve();
    const starting = this.transport
      .subscribeCalls(
        (change) => this.emit(rowChangeToEvent(change, this.userId)),
        () => void this.catchUp(),
      )
      .then((unsubscribe) => {
        if (this.stopped) unsubscribe();
        else this.unsubscribe = unsubscribe;
      })
      .finally(() => {
        if (this.starting === starting) this.starting = null;
      });
    this.starting = starting;
    return starting;
  }

  // Each call is told as its row stands now; the listeners ignore what they already know.
  private async catchUp(): Promise<void> {
    if (this.stopped) return;
    const rows = await this.transport.readCalls([...this.followed]).catch((): unknown[] => []);
    if (this.stopped) return;
    for (const row of rows) this.emit(currentCallEvent(row, this.userId));
  }

  join(callId: string): Promise<CallChannel | null> {
    if (this.stopped) return Promise.resolve(null);
    this.followed.add(callId);
    const known = this.entries.get(callId);
    if (known) return known.opening;
    const entry: ChannelEntry = { channel: null, opening: Promise.resolve(null) };
    entry.opening = this.transport
      .joinCall(callId, (message) => {
        if (this.entries.get(callId) === entry) this.emit(broadcastToEvent(message, callId, this.userId));
      })
      .then(
        async (channel) => {
          if (this.stopped || this.entries.get(callId) !== entry) {
            await channel.leave().catch(() => undefined);
            return null;
          }
          entry.channel = channel;
          return channel;
        },
        (failure: unknown) => {
          if (this.entries.get(callId) === entry) this.entries.delete(callId);
          throw failure;
        },
      );
    this.entries.set(callId, entry);
    return entry.opening;
  }

  async leave(callId?: string): Promise<void> {
    const ids = callId === undefined ? [...this.entries.keys()] : [callId];
    const leaving = ids.map((id) => {
      const entry = this.entries.get(id);
      this.entries.delete(id);
      this.followed.delete(id);
      if (!entry) return Promise.resolve();
      // One still opening sees it is no longer current and leaves by itself.
      return entry.channel ? entry.channel.leave().catch(() => undefined) : entry.opening.catch(() => undefined);
    });
    await Promise.all(leaving);
  }

  async send(event: OutgoingSignal): Promise<void> {
    const channel = this.entries.get(event.callId)?.channel;
    if (!channel) return;
    await channel.send(event.type, payloadOf(event, this.userId));
  }

  async stop(): Promise<void> {
    this.stopped = true;
    this.listeners.clear();
    const unsubscribe = this.unsubscribe;
    this.unsubscribe = null;
    await Promise.all([this.leave(), Promise.resolve(unsubscribe?.()), this.starting?.catch(() => undefined)]);
  }
}

/**
 * Resolves once the call's channel first joins, and fails (removing it) when
 * that join fails. Later cuts are the realtime client's to mend: it rejoins
 * by itself.
 */
function waitForSubscription(
  client: SupabaseClient,
  channel: ReturnType<SupabaseClient["channel"]>,
  failure: string,
): Promise<void> {
  return new Promise((resolve, reject) => {
    let joined = false;
    channel.subscribe((status) => {
      if (status === "SUBSCRIBED") {
        joined = true;
        resolve();
      } else if (!joined && (status === "CHANNEL_ERROR" || status === "TIMED_OUT" || status === "CLOSED")) {
        void client.removeChannel(channel);
        reject(new Error(failure));
      }
    });
  });
}

const CALL_COLUMNS = "id, account_id, caller_id, callee_id, status, proximity, created_at, started_at, ended_at";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** The signalling transport over the backend's realtime service. */
export function backendSignallingTransport(client: SupabaseClient, userId: string): SignallingTransport {
  return {
    async subscribeCalls(onChange, missed) {
      const channel = createUniqueChannel(`direct-calls:${userId}`, client).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "calls" },
        (change: { eventType: string; new: unknown; old: unknown }) => {
          const eventType =
            change.eventType === "UPDATE" || change.eventType === "DELETE" ? change.eventType : "INSERT";
          const old = isObject(change.old) ? change.old : {};
          onChange({
            eventType,
            row: eventType === "DELETE" ? change.old : change.new,
            previousStatus: typeof old.status === "string" ? old.status : null,
          });
        },
      );
      // Kept until stopped: the realtime client joins again after a failed join or a cut.
      followCatchingUp(channel, missed, (status) => console.info(`Direct call changes: ${status}`));
      return () => void client.removeChannel(channel);
    },
    async readCalls(ids) {
      // The rows' own policy shows only the user's calls.
      const named = ids.filter((id) => UUID.test(id));
      const open = "status.in.(ringing,active)";
      const { data, error } = await client
        .from("calls")
        .select(CALL_COLUMNS)
        .or(named.length > 0 ? `${open},id.in.(${named.join(",")})` : open);
      if (error) throw error;
      return data ?? [];
    },
    async joinCall(callId, onMessage) {
      const topic = `call:${callId}`;
      for (const held of client.getChannels()) {
        if (held.topic === `realtime:${topic}`) await client.removeChannel(held);
      }
      const channel = client.channel(topic, { config: { private: true, broadcast: { self: false } } });
      for (const event of BROADCAST_EVENTS) {
        channel.on("broadcast", { event }, (received) => {
          const message = received as { payload?: unknown; meta?: { user_id?: unknown } };
          // The server stamps who sent a broadcast; a payload naming someone else is not believed.
          const stamped = message.meta?.user_id;
          const payload = isObject(message.payload) ? message.payload : {};
          if (typeof stamped === "string" && payload.sender_id !== stamped) return;
          onMessage({ event, payload: message.payload });
        });
      }
      await waitForSubscription(client, channel, "call-channel-failed");
      return {
        async send(event, payload) {
          await channel.send({ type: "broadcast", event, payload });
        },
        async leave() {
          await client.removeChannel(channel);
        },
      };
    },
  };
}
