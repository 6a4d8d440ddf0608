// A direct call session as the controller sees it, recording what it is
// asked to do; its connection state is moved by the test.
import type { DirectCallSession } from "./directSession";
import { createNativeStream } from "./nativeMedia";
import type { Candidate, ConnectionState } from "./nativePeer";

export function fakeSession() {
  let state: ((state: ConnectionState) => void) | null = null;
  const log: string[] = [];
  const session: DirectCallSession & { log: string[]; connection(state: ConnectionState): void } = {
    log,
    remoteStream: createNativeStream(),
    attach: () => undefined,
    createOffer: async () => (log.push("offer"), { type: "offer", sdp: "offer-sdp" }),
    acceptOffer: async () => (log.push("acceptOffer"), { type: "answer", sdp: "answer-sdp" }),
    acceptAnswer: async () => void log.push("acceptAnswer"),
    addIceCandidate: async (candidate: Candidate) => void log.push(`ice:${candidate.candidate}`),
    setMicEnabled: () => undefined,
    setCameraEnabled: () => undefined,
    setVideoBitrate: async () => undefined,
    replaceVideoTrack: async () => undefined,
    replaceAudioTrack: async () => undefined,
    onIceCandidate: () => undefined,
    onConnectionState: (callback) => void (state = callback),
    onRemoteStream: () => undefined,
    onAudioOutputMissing: () => undefined,
    isRelayed: async () => false,
    close: () => void log.push("close"),
    connection: (next) => state?.(next),
  };
  return session;
}
