// One person's media in an SFU room: a sending peer that publishes the
// microphone, camera and screen, and a receiving peer that takes the other
// people's tracks the SFU offers. Every negotiation runs in one queue, so
// push, pull, renegotiate and close never overlap; per-person revisions
// discard tracks a later drop made stale.
import { presentationBitrate, type PresentationQuality } from "./callQuality";
import { createNativeStream, type NativeMediaStream, type NativeMediaTrack } from "./nativeMedia";
import {
  NativePeerClient,
  type ConnectionState,
  type IceConfig,
  type PeerEvent,
  type Sdp,
  type SlotSpec,
} from "./nativePeer";
import type { PulledTrack, SfuApi } from "./sfuApi";

export const SFU_VIDEO_BITRATE = 250_000;

/** The parts of a native peer an SFU session uses. */
export interface SfuPeer {
  readonly connectionState: ConnectionState;
  slots(list: readonly SlotSpec[], sendOnly?: boolean): Promise<unknown>;
  local(operation: "offer" | "answer", gather?: boolean): Promise<Sdp>;
  remote(sdp: Sdp): Promise<unknown>;
  replace(slot: string, track: NativeMediaTrack | null): Promise<unknown>;
  bitrate(slot: string, maxBitrate: number, degradation?: string): Promise<unknown>;
  mids(): Promise<Record<string, string>>;
  stopSlots(slots: readonly string[], mids?: readonly string[]): Promise<string[]>;
  waitForOutbound(slots: readonly string[]): Promise<unknown>;
  waitForConnection(): Promise<void>;
  close(): void;
}

export type SfuPeerFactory = (
  iceServers: readonly IceConfig[],
  onEvent: (event: PeerEvent, track?: NativeMediaTrack) => void,
) => SfuPeer;

const nativeSfuPeer: SfuPeerFactory = (iceServers, onEvent) => new NativePeerClient(iceServers, onEvent, { sfu: true });

export type PublishRole = "presenter" | "viewer" | undefined;

/** The media lines of an SDP in order: their kind and mid. */
export function sdpMediaLines(sdp: string): { kind: string; mid: string }[] {
  const lines: { kind: string; mid: string }[] = [];
  let kind: string | null = null;
  for (const line of sdp.split(/\r?\n/)) {
    if (line.startsWith("m=")) kind = line.slice(2).split(" ")[0];
    else if (line.startsWith("a=mid:") && kind) lines.push({ kind, mid: line.slice("a=mid:".length).trim() });
  }
  return lines;
}

interface Pulled {
  mid: string;
  negotiated: boolean;
  sourceMid: string | undefined;
}

const SLOT_KINDS = { audio: "audio", video: "video", screen: "video" } as const;
type Slot = keyof typeof SLOT_KINDS;

export class SfuSession {
  private queue: Promise<unknown> = Promise.resolve();
  private closed = false;
  private presenter = false;
  private sendConnectedOnce = false;
  private receiveConnectedOnce = false;
  private publishing: Promise<void> | null = null;
  private readonly published = new Set<Slot>();
  private readonly slotMids = new Map<string, string>();
  private readonly pulled = new Map<string, Map<string, Pulled>>();
  private readonly midOwners = new Map<string, { userId: string; screen: boolean; revision: number }>();
  private readonly revisions = new Map<string, number>();
  private readonly cameraStreams = new Map<string, NativeMediaStream>();
  private readonly screenStreams = new Map<string, NativeMediaStream>();
  private readonly sender: SfuPeer;
  private receiver: SfuPeer | null = null;
  private remoteCallback: ((userId: string, stream: NativeMediaStream) => void) | null = null;
  private stateCallback: ((state: ConnectionState) => void) | null = null;

  constructor(
    private readonly roomId: string,
    private readonly userId: string,
    private readonly api: SfuApi,
    private readonly iceServers: readonly IceConfig[],
    private readonly createPeer: SfuPeerFactory = nativeSfuPeer,
  ) {
    this.sender = createPeer(iceServers, (event) => this.onSenderEvent(event));
  }

  private run<T>(work: () => Promise<T>): Promise<T> {
    const next = this.queue.then(() => {
      if (this.closed) throw new Error("sfu-closed");
      return work();
    });
    this.queue = next.catch(() => undefined);
    return next;
  }

  private onSenderEvent(event: PeerEvent): void {
    if (event.type === "connection" && !this.closed) this.stateCallback?.(event.state);
  }

  private onReceiverEvent(event: PeerEvent, track?: NativeMediaTrack): void {
    if (this.closed) return;
    if (event.type === "connection") {
      if (event.state === "failed") this.stateCallback?.("failed");
      return;
    }
    if (event.type !== "track" || !track || !event.mid) return;
    const owner = this.midOwners.get(event.mid);
    if (!owner || owner.revision !== (this.revisions.get(owner.userId) ?? 0)) return;
    const streams = owner.screen ? this.screenStreams : this.cameraStreams;
    let stream = streams.get(owner.userId);
    if (!stream) {
      stream = createNativeStream();
      streams.set(owner.userId, stream);
    }
    for (const held of stream.getTracks()) if (held.kind === track.kind && held !== track) stream.removeTrack(held);
    if (!stream.getTracks().includes(track)) stream.addTrack(track);
    this.remoteCallback?.(owner.userId, this.cameraStreams.get(owner.userId) ?? createNativeStream());
  }

  private receivingPeer(): SfuPeer {
    this.receiver ??= this.createPeer(this.iceServers, (event, track) => this.onReceiverEvent(event, track));
    return this.receiver;
  }

  // ---- publishing ------------------------------------------------------------

  publish(stream: NativeMediaStream, role?: PublishRole): Promise<void> {
    this.publishing ??= this.run(async () => {
      this.presenter = role === "presenter";
      await this.api.session(this.roomId);
      const slots: SlotSpec[] = [{ slot: "audio", kind: "audio", track: stream.getAudioTracks()[0] ?? null }];
      if (role !== "viewer") slots.push({ slot: "video", kind: "video", track: stream.getVideoTracks()[0] ?? null });
      await this.pushSlots(slots);
      if (this.published.has("video")) await this.sender.bitrate("video", SFU_VIDEO_BITRATE);
    });
    return this.publishing;
  }

  private async pushSlots(slots: SlotSpec[]): Promise<void> {
    await this.sender.slots(slots, true);
    const offer = await this.sender.local("offer", !this.sendConnectedOnce);
    const mids = await this.sender.mids();
    // Lines the engine has not named yet are the offer's new ones, in the order declared.
    const taken = new Set(this.slotMids.values());
    const fresh = sdpMediaLines(offer.sdp).filter((line) => !taken.has(line.mid));
    const tracks = slots.map(({ slot, kind }) => {
      let mid = mids[slot];
      if (!mid) {
        const index = fresh.findIndex((line) => line.kind === kind);
        if (index >= 0) mid = fresh.splice(index, 1)[0].mid;
      }
      if (!mid) throw new Error("sfu-push");
      this.slotMids.set(slot, mid);
      return { mid, trackName: `${this.userId}-${slot}`, kind };
    });
    const { answer } = await this.api.push(this.roomId, offer, tracks);
    await this.sender.remote(answer);
    await this.sender.waitForConnection();
    this.sendConnectedOnce = true;
    const names = slots.map(({ slot }) => slot);
    await this.sender.waitForOutbound(names);
    for (const name of names) this.published.add(name as Slot);
  }

  private async stopPublished(slot: Slot): Promise<void> {
    const mid = (await this.sender.mids())[slot] ?? this.slotMids.get(slot);
    await this.sender.stopSlots([slot]);
    this.published.delete(slot);
    this.slotMids.delete(slot);
    if (!mid) return;
    const offer = await this.sender.local("offer");
    const { answer } = await this.api.close(this.roomId, [mid], offer);
    if (answer) await this.sender.remote(answer);
  }

  private replaceSlot(slot: Slot, track: NativeMediaTrack | null): Promise<void> {
    return this.run(async () => {
      if (!this.publishing) return;
      if (this.published.has(slot)) {
        if (track) await this.sender.replace(slot, track);
        else await this.stopPublished(slot);
      } else if (track) {
        await this.pushSlots([{ slot, kind: SLOT_KINDS[slot], track }]);
      }
    });
  }

  async replaceVideoTrack(track: NativeMediaTrack | null): Promise<void> {
    await this.publishing;
    await this.replaceSlot("video", track);
  }

  async replaceAudioTrack(track: NativeMediaTrack | null): Promise<void> {
    await this.publishing;
    await this.replaceSlot("audio", track);
  }

  async replaceScreenTrack(track: NativeMediaTrack | null, preset: PresentationQuality = "4k"): Promise<void> {
    await this.publishing;
    if (!this.presenter) return;
    await this.replaceSlot("screen", track);
    if (track) {
      await this.run(() => this.sender.bitrate("screen", presentationBitrate(preset), "maintain-resolution"));
    }
  }

  setVideoBitrate(bps: number, degradation = "balanced"): Promise<void> {
    return this.run(async () => {
      if (this.published.has("video")) await this.sender.bitrate("video", bps, degradation);
    });
  }

  // ---- receiving -------------------------------------------------------------

  /**
   * Receives the named tracks of one person. True when every one arrives,
   * false when each missing one is not available yet ("peer_unavailable").
   */
  subscribe(userId: string, trackNames: readonly string[], sourceMids: Record<string, string> = {}): Promise<boolean> {
    const revision = this.revisions.get(userId) ?? 0;
    return this.run(async () => {
      if (!this.publishing) throw new Error("sfu-not-published");
      if ((this.revisions.get(userId) ?? 0) !== revision) return false;
      const wanted = new Set(trackNames);
      const held = this.pulled.get(userId) ?? new Map<string, Pulled>();
      this.pulled.set(userId, held);
      const stale = [...held.entries()].filter(
        ([name, pulled]) => !wanted.has(name) || pulled.sourceMid !== sourceMids[name],
      );
      if (stale.length > 0)
        await this.unsubscribe(
          userId,
          stale.map(([name]) => name),
        );

      const missing = [...wanted].filter((name) => !held.get(name)?.negotiated);
      let answers: PulledTrack[] = [];
      if (missing.length > 0) {
        const reply = await this.api.pull(
          this.roomId,
          missing.map((trackName) => ({ userId, trackName })),
        );
        answers = reply.tracks;
        const received: string[] = [];
        for (const track of reply.tracks) {
          if (track.userId !== userId || !track.mid || track.errorCode || !wanted.has(track.trackName)) continue;
          held.set(track.trackName, { mid: track.mid, negotiated: false, sourceMid: sourceMids[track.trackName] });
          this.midOwners.set(track.mid, { userId, screen: track.trackName.endsWith("-screen"), revision });
          received.push(track.trackName);
        }
        const receiver = this.receivingPeer();
        if (reply.offer) {
          await receiver.remote(reply.offer);
          const answer = await receiver.local("answer", !this.receiveConnectedOnce);
          await this.api.renegotiate(this.roomId, answer);
        }
        if (received.length > 0 && !this.receiveConnectedOnce) {
          await receiver.waitForConnection();
          this.receiveConnectedOnce = true;
        }
        for (const name of received) {
          const pulled = held.get(name);
          if (pulled) pulled.negotiated = true;
        }
      }
      const absent = [...wanted].filter((name) => !held.get(name)?.negotiated);
      if (absent.length === 0) return true;
      const codes = absent.map(
        (name) => answers.find((track) => track.trackName === name)?.errorCode ?? "track-not-received",
      );
      if (codes.every((code) => code === "peer_unavailable")) return false;
      throw new Error(`sfu-missing-tracks:${[...new Set(codes)].join(",")}`);
    });
  }

  private async unsubscribe(userId: string, names: readonly string[]): Promise<void> {
    const held = this.pulled.get(userId);
    const mids: string[] = [];
    for (const name of names) {
      const pulled = held?.get(name);
      held?.delete(name);
      if (!pulled) continue;
      mids.push(pulled.mid);
      this.midOwners.delete(pulled.mid);
      const kind = name.endsWith("-audio") ? "audio" : "video";
      const streams = name.endsWith("-screen") ? this.screenStreams : this.cameraStreams;
      const stream = streams.get(userId);
      for (const track of stream?.getTracks() ?? []) {
        if (track.kind !== kind) continue;
        stream?.removeTrack(track);
        track.stop();
      }
      if (stream && stream.getTracks().length === 0) streams.delete(userId);
    }
    this.remoteCallback?.(userId, this.cameraStreams.get(userId) ?? createNativeStream());
    await this.closeReceived(mids);
  }

  private async closeReceived(mids: string[]): Promise<void> {
    if (mids.length === 0 || !this.receiver) return;
    await this.receiver.stopSlots([], mids);
    const { offer } = await this.api.close(this.roomId, mids, null);
    if (!offer) return;
    await this.receiver.remote(offer);
    await this.api.renegotiate(this.roomId, await this.receiver.local("answer"));
  }

  /** Stops receiving anything of one person. */
  drop(userId: string): Promise<void> {
    this.revisions.set(userId, (this.revisions.get(userId) ?? 0) + 1);
    const held = this.pulled.get(userId);
    this.pulled.delete(userId);
    this.cameraStreams.delete(userId);
    this.screenStreams.delete(userId);
    const mids = [...(held?.values() ?? [])].map((pulled) => pulled.mid);
    for (const mid of mids) this.midOwners.delete(mid);
    return this.run(() => this.closeReceived(mids)).catch(() => undefined);
  }

  streamFor(userId: string): NativeMediaStream | null {
    return this.cameraStreams.get(userId) ?? null;
  }

  screenFor(userId: string): NativeMediaStream | null {
    return this.screenStreams.get(userId) ?? null;
  }

  onRemoteStream(callback: (userId: string, stream: NativeMediaStream) => void): void {
    this.remoteCallback = callback;
  }

  onConnectionState(callback: (state: ConnectionState) => void): void {
    this.stateCallback = callback;
  }

  close(): void {
    void this.closeAndForget();
  }

  /** Closes, answering once the SFU has forgotten the session, so that a new one for the same person may follow. */
  async closeAndForget(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    this.remoteCallback = this.stateCallback = null;
    this.sender.close();
    this.receiver?.close();
    if (this.publishing) await this.api.leave(this.roomId).catch(() => undefined);
  }
}
