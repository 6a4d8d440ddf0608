// The media of one direct call over one native peer.
import { createNativeStream, type NativeMediaStream, type NativeMediaTrack } from "./nativeMedia";
import {
  NativePeerClient,
  type Candidate,
  type ConnectionState,
  type IceConfig,
  type PeerEvent,
  type Sdp,
} from "./nativePeer";

export interface DirectCallSession {
  readonly remoteStream: NativeMediaStream;
  attach(stream: NativeMediaStream | null): void;
  createOffer(): Promise<Sdp>;
  acceptOffer(sdp: Sdp): Promise<Sdp>;
  acceptAnswer(sdp: Sdp): Promise<void>;
  addIceCandidate(candidate: Candidate): Promise<void>;
  setMicEnabled(enabled: boolean): void;
  setCameraEnabled(enabled: boolean): void;
  setVideoBitrate(bps: number, degradation?: string): Promise<void>;
  replaceVideoTrack(track: NativeMediaTrack | null): Promise<void>;
  replaceAudioTrack(track: NativeMediaTrack | null): Promise<void>;
  onIceCandidate(callback: (candidate: Candidate) => void): void;
  onConnectionState(callback: (state: ConnectionState) => void): void;
  onRemoteStream(callback: (stream: NativeMediaStream) => void): void;
  /** Received audio the engine cannot play: no audio output. */
  onAudioOutputMissing(callback: () => void): void;
  isRelayed(): Promise<boolean>;
  close(): void;
}

export type DirectSessionFactory = () => DirectCallSession;

export const DEFAULT_VIDEO_BITRATE = 250_000;

export function createDirectCallSession(iceServers: readonly IceConfig[]): DirectCallSession {
  let local: NativeMediaStream | null = null;
  const remoteStream = createNativeStream();
  let pending: Candidate[] = [];
  let remoteSet = false;
  let slotsDeclared = false;
  let bitrate = DEFAULT_VIDEO_BITRATE;
  let degradation = "balanced";
  let onCandidate: ((candidate: Candidate) => void) | null = null;
  let onState: ((state: ConnectionState) => void) | null = null;
  let onRemote: ((stream: NativeMediaStream) => void) | null = null;
  let onSilent: (() => void) | null = null;

  const handle = (event: PeerEvent, track?: NativeMediaTrack) => {
    if (event.type === "ice") onCandidate?.(event.candidate);
    else if (event.type === "connection") onState?.(event.state);
    else if (event.type === "track" && track) {
      for (const held of remoteStream.getTracks()) {
        if (held.kind === track.kind && held !== track) remoteStream.removeTrack(held);
      }
      remoteStream.addTrack(track);
      onRemote?.(remoteStream);
      if (event.audioOutput === false) onSilent?.();
    }
  };
  const client = new NativePeerClient(iceServers, handle);

  const declareSlots = async () => {
    if (slotsDeclared) return;
    slotsDeclared = true;
    await client.slots([
      { slot: "audio", kind: "audio", track: local?.getAudioTracks()[0] ?? null },
      { slot: "video", kind: "video", track: local?.getVideoTracks()[0] ?? null },
    ]);
  };
  const applyBitrate = () => client.bitrate("video", bitrate, degradation);
  const flushCandidates = async () => {
    remoteSet = true;
    const queued = pending;
    pending = [];
    await Promise.all(queued.map((candidate) => client.ice(candidate).catch(() => undefined)));
  };

  return {
    remoteStream,
    attach(stream) {
      if (!stream) throw new Error("missing-media");
      local = stream;
    },
    async createOffer() {
      await declareSlots();
      const offer = await client.local("offer");
      await applyBitrate();
      return offer;
    },
    async acceptOffer(sdp) {
      await client.remote(sdp);
      await declareSlots();
      // The peer's commands run in order: the answer is made before the candidates that came
      // early are handed over, so that it leaves without waiting for them.
      const made = Promise.all([client.local("answer"), applyBitrate()]);
      void flushCandidates();
      return (await made)[0];
    },
    async acceptAnswer(sdp) {
      await client.remote(sdp);
      await flushCandidates();
    },
    async addIceCandidate(candidate) {
      if (!remoteSet) pending.push(candidate);
      else await client.ice(candidate);
    },
    setMicEnabled(enabled) {
      for (const track of local?.getAudioTracks() ?? []) track.enabled = enabled;
    },
    setCameraEnabled(enabled) {
      for (const track of local?.getVideoTracks() ?? []) track.enabled = enabled;
    },
    async setVideoBitrate(bps, nextDegradation = "balanced") {
      bitrate = bps;
      degradation = nextDegradation;
      if (slotsDeclared) await applyBitrate();
    },
    async replaceVideoTrack(track) {
      await declareSlots();
      await client.replace("video", track);
    },
    async replaceAudioTrack(track) {
      await declareSlots();
      await client.replace("audio", track);
    },
    onIceCandidate(callback) {
      onCandidate = callback;
    },
    onConnectionState(callback) {
      onState = callback;
    },
    onRemoteStream(callback) {
      onRemote = callback;
    },
    onAudioOutputMissing(callback) {
      onSilent = callback;
    },
    isRelayed: () => client.relayed(),
    close() {
      onCandidate = onState = onRemote = onSilent = null;
      client.close();
    },
  };
}
