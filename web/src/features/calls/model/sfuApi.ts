// The SFU interfaces: "call-sfu" for group call rooms, "office-room-media"
// for an office zone. Both speak the same actions; only the request's
// identification differs.
import { invokeWithSession } from "@/platform/backend";
import type { Sdp } from "./nativePeer";

export interface PushedTrack {
  mid: string;
  trackName: string;
  kind: "audio" | "video";
}

export interface PulledTrack {
  userId: string;
  trackName: string;
  mid?: string;
  errorCode?: string;
}

export interface PullReply {
  offer: Sdp | null;
  tracks: PulledTrack[];
}

export interface CloseReply {
  /** The SFU's answer to an offer that stopped published lines. */
  answer: Sdp | null;
  /** The SFU's new offer after received lines were dropped. */
  offer: Sdp | null;
}

export interface SfuApi {
  session(roomId: string): Promise<{ sessionId: string }>;
  push(roomId: string, offer: Sdp, tracks: PushedTrack[]): Promise<{ answer: Sdp }>;
  pull(roomId: string, tracks: { userId: string; trackName: string }[]): Promise<PullReply>;
  renegotiate(roomId: string, answer: Sdp): Promise<void>;
  /** Stops published lines (with the new local offer) or received ones (without). */
  close(roomId: string, mids: string[], offer: Sdp | null): Promise<CloseReply>;
  leave(roomId: string): Promise<void>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

export function parseSdp(value: unknown, type: Sdp["type"]): Sdp | null {
  if (!isRecord(value) || value.type !== type || typeof value.sdp !== "string" || !value.sdp) return null;
  return { type, sdp: value.sdp };
}

function parsePulled(value: unknown): PulledTrack[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    if (!isRecord(item) || typeof item.userId !== "string" || typeof item.trackName !== "string") return [];
    const track: PulledTrack = { userId: item.userId, trackName: item.trackName };
    if (typeof item.mid === "string") track.mid = item.mid;
    if (typeof item.errorCode === "string") track.errorCode = item.errorCode;
    return [track];
  });
}

type Send = (action: string, fields: Record<string, unknown>) => Promise<unknown>;

/** The actions over one way of sending a request. */
export function sfuApiOver(send: Send): SfuApi {
  return {
    async session() {
      const reply = await send("session", {});
      if (!isRecord(reply) || typeof reply.sessionId !== "string" || !reply.sessionId) throw new Error("sfu-session");
      return { sessionId: reply.sessionId };
    },
    async push(_roomId, offer, tracks) {
      const reply = await send("push", { offer, tracks });
      const answer = isRecord(reply) ? parseSdp(reply.answer, "answer") : null;
      if (!answer) throw new Error("sfu-push");
      return { answer };
    },
    async pull(_roomId, tracks) {
      const reply = await send("pull", { tracks });
      if (!isRecord(reply)) return { offer: null, tracks: [] };
      return { offer: parseSdp(reply.offer, "offer"), tracks: parsePulled(reply.tracks) };
    },
    async renegotiate(_roomId, answer) {
      await send("renegotiate", { answer });
    },
    async close(_roomId, mids, offer) {
      const reply = await send("close", { mids, offer });
      const answer = isRecord(reply) ? parseSdp(reply.answer, "answer") : null;
      if (offer && !answer) throw new Error("sfu-close-answer-missing");
      return { answer, offer: isRecord(reply) ? parseSdp(reply.offer, "offer") : null };
    },
    async leave() {
      await send("leave", {});
    },
  };
}

/** A group call room's media, through "call-sfu". */
export function callSfuApi(roomId: string): SfuApi {
  return sfuApiOver((action, fields) => invokeWithSession("call-sfu", { action, roomId, ...fields }));
}

export interface RoomMediaApi extends SfuApi {
  /** The attempt this interface stands for, recorded on the room session once connected. */
  readonly attemptId: string;
  connected(): Promise<void>;
}

/**
 * An office zone's media, through "office-room-media": authorised by the
 * caller's own room session and the zone it sits in, one attempt per join.
 */
export function roomMediaApi(
  roomSessionId: string,
  zoneId: string,
  markConnected: (sessionId: string, attemptId: string) => Promise<void>,
): RoomMediaApi {
  const attemptId = crypto.randomUUID();
  const api = sfuApiOver((action, fields) =>
    invokeWithSession("office-room-media", { sessionId: roomSessionId, callId: attemptId, zoneId, action, ...fields }),
  );
  return { ...api, attemptId, connected: () => markConnected(roomSessionId, attemptId) };
}
