// The one owner of a window's calls: direct call phases, ringing and
// time-outs, the local media every call shares, microphone, camera and
// screen, heartbeats and the end of calls when the page goes away.
import {
  cameraBitrate,
  cameraConstraints,
  presentationBitrate,
  presentationConstraints,
  type PresentationQuality,
} from "./callQuality";
import { acquireCallMedia, mediaErrorMessageKey, type CaptureMedia } from "./callMedia";
import type { DirectCallSession } from "./directSession";
import { GroupRooms, type GroupHost, type GroupRoomsOptions } from "./groupRooms";
import { createNativeStream, liveTrack, type NativeMediaStream, type NativeMediaTrack } from "./nativeMedia";
import type { Candidate, ConnectionState } from "./nativePeer";
import { parseCallRecord, type CallRecord, type CallSignalling, type SignalEvent } from "./signalling";

export type CallPhase =
  "idle" | "calling" | "ringing" | "connecting" | "connected" | "ending" | "ended" | "failed" | "busy";

export interface CallPeer {
  id: string;
  name: string;
  avatar: string | null;
  email: string;
}

export interface CallState {
  phase: CallPhase;
  callId: string | null;
  role: "caller" | "callee" | null;
  peer: CallPeer | null;
  groupId: string | null;
  localStream: NativeMediaStream | null;
  cameraStream: NativeMediaStream | null;
  remoteStream: NativeMediaStream | null;
  screenStream: NativeMediaStream | null;
  remoteScreenStream: NativeMediaStream | null;
  micEnabled: boolean;
  cameraEnabled: boolean;
  peerMicEnabled: boolean;
  peerPresenting: boolean;
  screenSharing: boolean;
  connection: ConnectionState;
  unstable: boolean;
  connectionActivity: "connecting" | "switching" | null;
  zoneCallActive: boolean;
  presentationQuality: PresentationQuality;
  presentationQualityChanging: boolean;
  proximity: boolean;
}

export const IDLE_CALL: CallState = {
  phase: "idle",
  callId: null,
  role: null,
  peer: null,
  groupId: null,
  localStream: null,
  cameraStream: null,
  remoteStream: null,
  screenStream: null,
  remoteScreenStream: null,
  micEnabled: true,
  cameraEnabled: true,
  peerMicEnabled: true,
  peerPresenting: false,
  screenSharing: false,
  connection: "new",
  unstable: false,
  connectionActivity: null,
  zoneCallActive: false,
  presentationQuality: "4k",
  presentationQualityChanging: false,
  proximity: false,
};

export const PHASE_KEYS: Partial<Record<CallPhase, string>> = {
  calling: "users.videoCallCalling",
  ringing: "users.videoCallIncoming",
  connecting: "users.videoCallConnecting",
  connected: "users.videoCallConnected",
  ending: "users.videoCallEnding",
  ended: "users.videoCallEnded",
  failed: "users.videoCallFailed",
  busy: "users.videoCallBusy",
};

export function isCallPhaseActive(phase: CallPhase): boolean {
  return ["calling", "ringing", "connecting", "connected", "ending"].includes(phase);
}

/**
 * Placed, ringing here or accepted, and not yet through: the time a call's set-up must not share with work
 * that can wait (a ringing call's answer is pressed and must be seen at once).
 */
export function isSettingUp(call: Pick<CallState, "phase" | "connection">): boolean {
  return (
    call.phase === "calling" ||
    call.phase === "ringing" ||
    call.phase === "connecting" ||
    (call.phase === "connected" && call.connection !== "connected")
  );
}

export const NOTICES = {
  offline: "users.videoCallOffline",
  busy: "users.videoCallBusy",
  rejected: "users.videoCallRejected",
  timeout: "users.videoCallTimeout",
  failed: "users.videoCallFailed",
  connection: "users.videoCallConnectionFailed",
  unstable: "users.videoCallUnstable",
  ended: "users.videoCallEnded",
  screenDenied: "users.videoCallScreenDenied",
  full: "users.groupCallFull",
  groupUnavailable: "users.groupCallUnavailable",
  audioOutputMissing: "users.videoCallAudioOutputMissing",
} as const;

/** Says how a direct call of the user's ended on this side, so that a call ended unseen can be told from the logs. */
function logCall(callId: string, what: string): void {
  console.info(`Direct call ${callId}: ${what}`);
}

export type StartResult = { ok: true; call: CallRecord } | { ok: false; code: string };

export interface CallsBackend {
  start(calleeId: string): Promise<StartResult>;
  accept(callId: string): Promise<boolean>;
  reject(callId: string): Promise<void>;
  end(callId: string, status: "ended" | "missed" | "failed"): Promise<void>;
  profile(userId: string): Promise<CallPeer>;
  heartbeat(callIds: string[] | null, roomId: string | null, relayedCallIds: string[] | null): Promise<void>;
}

export interface CallsControllerOptions {
  userId: string;
  signalling: CallSignalling;
  backend: CallsBackend;
  createSession: () => DirectCallSession;
  capture: CaptureMedia;
  notice: (key: string) => void;
  /** The camera quality the stored setting and the panel give. */
  cameraQuality?: () => "low" | "high" | null;
  presentationQuality?: PresentationQuality;
  timing?: { ringMs?: number; graceMs?: number; heartbeatMs?: number };
  /** Sends the end of an open call while the page goes away. */
  endOnExit?: (callId: string) => void;
  pageEvents?: Pick<Window, "addEventListener" | "removeEventListener">;
  /** Group rooms through the SFU; without them adding people is refused. */
  groups?: GroupRoomsOptions;
}

interface CallEntry {
  snapshot: CallState;
  session: DirectCallSession | null;
  /** The peer opened while the call rings here, without media, for the answer to take up. */
  readied: DirectCallSession | null;
  opening: Promise<DirectCallSession | null> | null;
  earlyCandidates: Candidate[];
  ringTimer: ReturnType<typeof setTimeout> | null;
  disconnectTimer: ReturnType<typeof setTimeout> | null;
  closing: boolean;
  announcedMic: boolean | null;
  quiet: boolean;
  /** Carried into a group room: hidden from the calls, it carries the voices until the peer is in the room. */
  moved: boolean;
}

type ScreenCapture = (constraints: object, signal: AbortSignal) => Promise<NativeMediaStream>;

export class CallsController {
  private readonly entries = new Map<string, CallEntry>();
  private readonly loading = new Set<string>();
  private readonly cancelledLoads = new Set<string>();
  private readonly dialling = new Set<string>();
  private readonly subscribers = new Set<(state: CallState) => void>();
  private localStream: NativeMediaStream | null = null;
  private pendingMedia: { epoch: number; result: Promise<NativeMediaStream | null> } | null = null;
  private micWanted = true;
  private cameraWanted = true;
  private generation = 0;
  private mediaEpoch = 0;
  private reacquiringMic = false;
  private reacquiringCamera = false;
  private heartbeatTimer: ReturnType<typeof setTimeout> | null = null;
  private disposed = false;
  private panelQuality: "low" | "high" = "low";
  private presentationQuality: PresentationQuality;
  private screenTrack: NativeMediaTrack | null = null;
  private cameraAside: NativeMediaTrack | null = null;
  private screenAbort: AbortController | null = null;
  private screenGeneration = 0;
  private screenStarting = false;
  private readonly ringMs: number;
  private readonly graceMs: number;
  private readonly heartbeatMs: number;
  private readonly removeSignalListener: () => void;
  private readonly onPageHide = () => this.endAllOnExit();
  private readonly rooms: GroupRooms | null;

  constructor(private readonly options: CallsControllerOptions) {
    this.ringMs = options.timing?.ringMs ?? 45_000;
    this.graceMs = options.timing?.graceMs ?? 10_000;
    this.heartbeatMs = options.timing?.heartbeatMs ?? 30_000;
    this.presentationQuality = options.presentationQuality ?? "4k";
    this.removeSignalListener = options.signalling.onEvent((event) => void this.onSignal(event));
    options.pageEvents?.addEventListener("pagehide", this.onPageHide);
    void options.signalling.start().catch(() => undefined);
    this.rooms = options.groups ? new GroupRooms(this.groupHost(), options.groups) : null;
  }

  private groupHost(): GroupHost {
    return {
      userId: this.options.userId,
      generation: () => this.generation,
      advanceGeneration: () => ++this.generation,
      notify: (key) => this.notify(key),
      publish: () => this.publish(),
      acquireMedia: (video) => this.acquireMedia(video),
      micAnnounced: () => this.micWanted && liveTrack(this.localStream, "audio")?.enabled === true,
      screenTrack: () => this.screenTrack,
      presentationQuality: () => this.presentationQuality,
      cameraQuality: () => this.effectiveQuality(),
      releaseIfIdle: () => {
        if (this.isIdle()) this.releaseMedia();
      },
      openDirectCall: () => {
        for (const [callId, entry] of this.entries) {
          const { phase, peer } = entry.snapshot;
          if (peer && (phase === "connecting" || phase === "connected") && !entry.closing && !entry.moved) {
            return { callId, peer };
          }
        }
        return null;
      },
      directCallPeer: (callId) => this.entries.get(callId)?.snapshot.peer?.id ?? null,
      isOpenDirectCall: (callId) => {
        const entry = this.entries.get(callId);
        return entry !== undefined && !entry.closing && isCallPhaseActive(entry.snapshot.phase);
      },
      hangUpMoved: async (callId) => {
        const entry = this.entries.get(callId);
        if (!entry) return;
        entry.quiet = true;
        await this.hangUp(callId);
      },
      markMoved: (callId) => {
        const entry = this.entries.get(callId);
        if (entry) entry.quiet = true;
      },
      hideMoved: (callId) => {
        const entry = this.entries.get(callId);
        if (!entry) return;
        entry.quiet = entry.moved = true;
        this.publish();
      },
      endDirectCalls: () => this.endEverything(),
      profile: (userId) => this.options.backend.profile(userId),
    };
  }

  // ---- state ---------------------------------------------------------------

  private effectiveQuality(): "low" | "high" {
    return this.options.cameraQuality?.() ?? this.panelQuality;
  }

  private windowFields(): Partial<CallState> {
    const sharing = this.screenTrack !== null;
    const selfView = sharing && this.cameraAside?.readyState === "live" && this.cameraWanted;
    return {
      connectionActivity: this.activity(),
      zoneCallActive: this.rooms?.inZone ?? false,
      localStream: this.localStream,
      cameraStream: selfView && this.cameraAside ? createNativeStream([this.cameraAside]) : null,
      micEnabled: this.micWanted,
      cameraEnabled: this.cameraWanted,
      screenSharing: sharing,
      screenStream: sharing && this.screenTrack ? createNativeStream([this.screenTrack]) : null,
      presentationQuality: this.presentationQuality,
    };
  }

  private activity(): CallState["connectionActivity"] {
    if (this.disposed) return null;
    const group = this.rooms?.activity() ?? null;
    if (group === "switching") return group;
    const entries = this.shownEntries().map((entry) => entry.snapshot);
    if (entries.some((call) => call.phase === "connected" && call.connection === "connected")) return null;
    const busy =
      this.dialling.size > 0 ||
      entries.some(
        (call) => call.phase === "calling" || call.phase === "connecting" || call.connection === "disconnected",
      );
    return busy || group ? "connecting" : null;
  }

  private groupRecords(): CallState[] {
    return this.rooms?.records({ ...IDLE_CALL, ...this.windowFields() }) ?? [];
  }

  /** The direct calls the views show: all but those carried into a group room. */
  private shownEntries(): CallEntry[] {
    return [...this.entries.values()].filter((entry) => !entry.moved);
  }

  getCalls(): CallState[] {
    const fields = this.windowFields();
    const direct = this.shownEntries()
      .filter((entry) => isCallPhaseActive(entry.snapshot.phase))
      .map((entry) => ({ ...entry.snapshot, ...fields }));
    return [...direct, ...this.groupRecords()];
  }

  getSnapshot(): CallState {
    const all = [...this.shownEntries().map((entry) => entry.snapshot), ...this.groupRecords()];
    const primary = all.find((call) => call.phase === "ringing" && call.role === "callee") ?? all[0] ?? IDLE_CALL;
    return { ...primary, ...this.windowFields() };
  }

  subscribe(callback: (state: CallState) => void): () => void {
    this.subscribers.add(callback);
    callback(this.getSnapshot());
    return () => this.subscribers.delete(callback);
  }

  private publish(): void {
    if (this.disposed) return;
    const snapshot = this.getSnapshot();
    for (const subscriber of [...this.subscribers]) subscriber(snapshot);
    this.scheduleHeartbeat();
  }

  private update(entry: CallEntry, change: Partial<CallState>): void {
    entry.snapshot = { ...entry.snapshot, ...change };
    this.publish();
  }

  private isIdle(): boolean {
    return this.entries.size === 0 && this.dialling.size === 0 && (this.rooms?.isIdle() ?? true);
  }

  private notify(key: string, entry?: CallEntry): void {
    if (!entry?.quiet && !this.disposed) this.options.notice(key);
  }

  private current(callId: string, entry: CallEntry): boolean {
    return !this.disposed && this.entries.get(callId) === entry && !entry.closing;
  }

  private activeWith(peerId: string): boolean {
    return [...this.entries.values()].some(
      (entry) => entry.snapshot.peer?.id === peerId && isCallPhaseActive(entry.snapshot.phase),
    );
  }

  // ---- starting, answering, ending ----------------------------------------

  async start(person: CallPeer, online: boolean, { video = true }: { video?: boolean } = {}): Promise<void> {
    if (this.disposed || this.dialling.has(person.id)) return;
    if (this.activeWith(person.id)) return this.notify(NOTICES.busy);
    if (!online || person.id === this.options.userId) return this.notify(NOTICES.offline);
    this.dialling.add(person.id);
    this.publish();
    try {
      await this.dial(person, video);
    } finally {
      this.dialling.delete(person.id);
      if (this.isIdle()) this.releaseMedia();
      this.publish();
    }
  }

  private async dial(person: CallPeer, video: boolean): Promise<void> {
    const generation = ++this.generation;
    await this.endEverything();
    if (generation !== this.generation || this.disposed) return;
    const session = this.options.createSession();
    const media = this.acquireMedia(video).then(
      (stream) => ({ stream, messageKey: stream ? null : NOTICES.failed }),
      (failure: unknown) => ({ stream: null, messageKey: (failure as { messageKey?: string }).messageKey ?? null }),
    );
    let started: StartResult;
    try {
      started = await this.options.backend.start(person.id);
    } catch {
      started = { ok: false, code: "failed" };
    }
    const call = started.ok ? parseCallRecord(started.call) : null;
    if (!started.ok || !call) {
      session.close();
      const code = started.ok ? "failed" : started.code;
      const key =
        code === "busy"
          ? NOTICES.busy
          : code === "offline"
            ? NOTICES.offline
            : code === "full"
              ? NOTICES.full
              : NOTICES.failed;
      return this.notify(key);
    }
    if (generation !== this.generation || this.disposed) {
      logCall(call.id, "given up as placed: another call action came meanwhile");
      session.close();
      void this.options.signalling.leave(call.id);
      void this.options.backend.end(call.id, "missed").catch(() => undefined);
      return;
    }
    const entry = this.newEntry(call.id, "calling", "caller", person);
    // An acceptance may come before the channel and the media are ready: it waits for this session.
    const opening = this.openCallerSession(call.id, entry, session, media, generation);
    entry.opening = opening;
    this.entries.set(call.id, entry);
    this.publish();
    await opening;
    if (entry.opening === opening) entry.opening = null;
  }

  /** Joins the call's channel and attaches the media of a call just placed; answers its session, or null. */
  private async openCallerSession(
    callId: string,
    entry: CallEntry,
    session: DirectCallSession,
    media: Promise<{ stream: NativeMediaStream | null; messageKey: string | null }>,
    generation: number,
  ): Promise<DirectCallSession | null> {
    try {
      await this.options.signalling.join(callId);
    } catch {
      session.close();
      this.forget(callId, entry);
      void this.options.backend.end(callId, "failed").catch(() => undefined);
      this.notify(NOTICES.connection);
      return null;
    }
    const { stream, messageKey } = await media;
    if (!this.current(callId, entry) || generation !== this.generation) {
      logCall(callId, "given up while its media was readied: ended, or another call action came meanwhile");
      session.close();
      if (this.entries.get(callId) === entry) this.forget(callId, entry);
      void this.options.backend.end(callId, "missed").catch(() => undefined);
      return null;
    }
    if (!stream) {
      session.close();
      void this.options.backend.end(callId, "failed").catch(() => undefined);
      this.forget(callId, entry);
      this.notify(messageKey ?? NOTICES.failed);
      return null;
    }
    entry.session = session;
    this.wire(callId, entry, session);
    session.attach(stream);
    if (this.effectiveQuality() === "high") void session.setVideoBitrate(cameraBitrate("high")).catch(() => undefined);
    this.applyEarlyCandidates(entry, session);
    this.update(entry, { ...this.streamFields(session) });
    if (entry.snapshot.phase === "calling") this.startRing(callId, entry);
    return session;
  }

  private newEntry(callId: string, phase: CallPhase, role: "caller" | "callee", peer: CallPeer): CallEntry {
    return {
      snapshot: { ...IDLE_CALL, phase, callId, role, peer },
      session: null,
      readied: null,
      opening: null,
      earlyCandidates: [],
      ringTimer: null,
      disconnectTimer: null,
      closing: false,
      announcedMic: null,
      quiet: false,
      moved: false,
    };
  }

  private streamFields(session: DirectCallSession): Partial<CallState> {
    return {
      localStream: this.localStream,
      remoteStream: session.remoteStream,
      micEnabled: this.micWanted,
      cameraEnabled: this.cameraWanted,
    };
  }

  private startRing(callId: string, entry: CallEntry): void {
    if (entry.ringTimer) clearTimeout(entry.ringTimer);
    entry.ringTimer = setTimeout(() => {
      entry.ringTimer = null;
      if (!this.current(callId, entry)) return;
      if (entry.snapshot.phase !== "calling" && entry.snapshot.phase !== "ringing") return;
      logCall(callId, "rang unanswered");
      entry.closing = true;
      entry.snapshot = { ...entry.snapshot, phase: "ended" };
      void this.options.backend.end(callId, "missed").catch(() => undefined);
      this.forget(callId, entry);
      this.notify(NOTICES.timeout, entry);
    }, this.ringMs);
  }

  private async onInvite(call: CallRecord): Promise<void> {
    if (this.entries.has(call.id) || this.loading.has(call.id)) return;
    if (this.activeWith(call.caller_id)) return logCall(call.id, "not rung: a call with its caller is still open");
    this.loading.add(call.id);
    // Joined while it rings, so that an answer does not wait for the channel; a failed join is tried again then.
    void this.options.signalling.join(call.id).catch(() => undefined);
    let peer: CallPeer;
    try {
      peer = await this.options.backend.profile(call.caller_id);
    } catch {
      peer = { id: call.caller_id, name: call.caller_id, avatar: null, email: "" };
    } finally {
      this.loading.delete(call.id);
    }
    if (this.cancelledLoads.delete(call.id) || this.disposed || this.entries.has(call.id)) {
      if (!this.entries.has(call.id)) {
        logCall(call.id, "ended before it rang");
        void this.options.signalling.leave(call.id);
      }
      return;
    }
    logCall(call.id, "ringing");
    const entry = this.newEntry(call.id, "ringing", "callee", peer);
    this.entries.set(call.id, entry);
    // The engine's peer (a good part of an answer's time in a fresh application) is made while it rings;
    // the microphone waits for the answer.
    entry.readied = this.options.createSession();
    this.startRing(call.id, entry);
    this.publish();
  }

  async accept(): Promise<void> {
    const found = [...this.entries.entries()].find(
      ([, entry]) => entry.snapshot.phase === "ringing" && entry.snapshot.role === "callee" && !entry.closing,
    );
    if (!found) {
      const invitation = this.rooms?.firstInvitation();
      if (invitation) await this.rooms?.accept(invitation);
      return;
    }
    const [callId, entry] = found;
    const generation = ++this.generation;
    await this.endEverything(callId);
    if (generation !== this.generation || !this.current(callId, entry)) return;
    try {
      if (entry.ringTimer) clearTimeout(entry.ringTimer);
      entry.ringTimer = null;
      // The microphone and the peer are readied while the backend hears of the answer; a refused
      // answer forgets the entry, which closes what was opened.
      const opening = this.openSession(callId, entry);
      void opening.catch(() => undefined);
      await this.options.signalling.join(callId);
      const accepted = await this.options.backend.accept(callId);
      if (!this.current(callId, entry)) return;
      if (!accepted) return this.fail(callId, entry, NOTICES.failed);
      this.update(entry, { phase: "connecting" });
      await opening;
    } catch {
      this.fail(callId, entry, NOTICES.connection);
    }
  }

  async reject(): Promise<void> {
    const found = [...this.entries.entries()].find(
      ([, entry]) => entry.snapshot.phase === "ringing" && entry.snapshot.role === "callee" && !entry.closing,
    );
    if (!found) {
      const invitation = this.rooms?.firstInvitation();
      if (invitation) await this.rooms?.decline(invitation);
      return;
    }
    const [callId, entry] = found;
    entry.closing = true;
    entry.snapshot = { ...entry.snapshot, phase: "ended" };
    void this.options.backend.reject(callId).catch(() => undefined);
    this.forget(callId, entry);
  }

  /** Hangs up one call, or every call. */
  async end(callId?: string): Promise<void> {
    if (callId !== undefined && (await this.rooms?.end(callId))) {
      if (this.isIdle()) this.releaseMedia();
      return;
    }
    if (callId === undefined) this.generation += 1;
    const ids = callId === undefined ? [...this.entries.keys()] : [callId];
    await Promise.all([
      ...ids.map((id) => this.hangUp(id)),
      callId === undefined ? this.rooms?.leave({ notice: null }) : undefined,
    ]);
    if (this.isIdle()) this.releaseMedia();
  }

  private async hangUp(callId: string): Promise<void> {
    const entry = this.entries.get(callId);
    if (!entry || entry.closing || !isCallPhaseActive(entry.snapshot.phase)) return;
    entry.closing = true;
    const unanswered = entry.snapshot.phase === "calling" || entry.snapshot.phase === "ringing";
    logCall(callId, `hung up while ${entry.snapshot.phase}`);
    await this.options.signalling.send({ type: "call_end", callId }).catch(() => undefined);
    this.forget(callId, entry);
    if (!unanswered) this.notify(NOTICES.ended, entry);
    await this.options.backend.end(callId, unanswered ? "missed" : "ended").catch(() => undefined);
  }

  /** Ends every call but the one kept, as before a new start or an answer. */
  private async endEverything(keep?: string): Promise<void> {
    const others = [...this.entries.keys()].filter((id) => id !== keep);
    await Promise.all(others.map((id) => this.hangUp(id)));
  }

  private fail(callId: string, entry: CallEntry, notice: string, status: "failed" | "ended" = "failed"): void {
    if (this.entries.get(callId) !== entry || entry.closing) return;
    if (["failed", "ended", "idle"].includes(entry.snapshot.phase)) return;
    logCall(callId, `failed while ${entry.snapshot.phase}: ${notice}`);
    entry.closing = true;
    entry.snapshot = { ...entry.snapshot, phase: "failed" };
    void this.options.backend.end(callId, status).catch(() => undefined);
    this.forget(callId, entry);
    this.notify(notice, entry);
  }

  private forget(callId: string, entry: CallEntry): void {
    if (entry.ringTimer) clearTimeout(entry.ringTimer);
    if (entry.disconnectTimer) clearTimeout(entry.disconnectTimer);
    entry.ringTimer = entry.disconnectTimer = null;
    entry.session?.close();
    entry.readied?.close();
    entry.session = entry.readied = null;
    if (this.entries.get(callId) === entry) this.entries.delete(callId);
    void this.options.signalling.leave(callId);
    if (this.isIdle()) this.releaseMedia();
    this.publish();
  }

  // ---- sessions ------------------------------------------------------------

  private openSession(callId: string, entry: CallEntry): Promise<DirectCallSession | null> {
    if (entry.session) return Promise.resolve(entry.session);
    if (entry.opening) return entry.opening;
    const opening = (async () => {
      const session = entry.readied ?? this.options.createSession();
      entry.readied = null;
      this.wire(callId, entry, session);
      let stream = this.localStream;
      if (!stream) {
        try {
          stream = await this.acquireMedia(false);
        } catch (failure) {
          session.close();
          this.fail(callId, entry, (failure as { messageKey?: string }).messageKey ?? NOTICES.failed);
          return null;
        }
      }
      if (!stream || !this.current(callId, entry)) {
        session.close();
        if (this.isIdle()) this.releaseMedia();
        return null;
      }
      session.attach(stream);
      entry.session = session;
      if (this.screenTrack) {
        await session
          .setVideoBitrate(presentationBitrate(this.presentationQuality), "maintain-resolution")
          .catch(() => undefined);
      } else if (this.effectiveQuality() === "high") {
        await session.setVideoBitrate(cameraBitrate("high")).catch(() => undefined);
      }
      this.update(entry, this.streamFields(session));
      this.applyEarlyCandidates(entry, session);
      return session;
    })();
    entry.opening = opening;
    void opening.finally(() => {
      if (entry.opening === opening) entry.opening = null;
    });
    return opening;
  }

  private applyEarlyCandidates(entry: CallEntry, session: DirectCallSession): void {
    const early = entry.earlyCandidates;
    entry.earlyCandidates = [];
    for (const candidate of early) void session.addIceCandidate(candidate).catch(() => undefined);
  }

  private wire(callId: string, entry: CallEntry, session: DirectCallSession): void {
    session.onIceCandidate((candidate) => {
      void this.options.signalling.send({ type: "ice_candidate", callId, candidate }).catch(() => undefined);
    });
    session.onRemoteStream((stream) => {
      if (this.entries.get(callId) === entry) this.update(entry, { remoteStream: stream });
    });
    session.onAudioOutputMissing(() => {
      if (this.entries.get(callId) === entry) this.notify(NOTICES.audioOutputMissing, entry);
    });
    session.onConnectionState((state) => {
      if (this.entries.get(callId) !== entry) return;
      if (state === "disconnected") {
        this.update(entry, { connection: "disconnected", unstable: true });
        this.notify(NOTICES.unstable, entry);
        entry.disconnectTimer ??= setTimeout(() => {
          entry.disconnectTimer = null;
          if (entry.snapshot.connection === "disconnected") this.fail(callId, entry, NOTICES.connection);
        }, this.graceMs);
      } else if (state === "connected") {
        if (entry.disconnectTimer) clearTimeout(entry.disconnectTimer);
        entry.disconnectTimer = null;
        entry.announcedMic = null;
        this.update(entry, { phase: "connected", connection: "connected", unstable: false });
        this.announceMic(callId, entry);
        if (this.screenTrack) {
          void this.options.signalling.send({ type: "screen_share", callId, sharing: true }).catch(() => undefined);
        }
      } else if (state === "failed") {
        if (entry.disconnectTimer) clearTimeout(entry.disconnectTimer);
        entry.disconnectTimer = null;
        this.fail(callId, entry, NOTICES.connection);
      } else {
        this.update(entry, { connection: state });
      }
    });
  }

  private announceMic(callId: string, entry: CallEntry): void {
    if (entry.snapshot.phase !== "connected") return;
    const enabled = this.micWanted && liveTrack(this.localStream, "audio") !== null;
    if (entry.announcedMic === enabled) return;
    entry.announcedMic = enabled;
    void this.options.signalling.send({ type: "mic_state", callId, enabled }).catch(() => undefined);
  }

  // ---- signalling ----------------------------------------------------------

  private async onSignal(event: SignalEvent): Promise<void> {
    if (this.disposed) return;
    if (event.type === "call_invite") return this.onInvite(event.call);
    const callId = "call" in event ? event.call.id : event.callId;
    if (this.loading.has(callId) && (event.type === "call_end" || event.type === "call_reject")) {
      this.cancelledLoads.add(callId);
      return;
    }
    const entry = this.entries.get(callId);
    if (!entry) return;
    const peerId = entry.snapshot.peer?.id;
    const fromPeer = "senderId" in event && event.senderId === peerId;
    switch (event.type) {
      case "call_accept":
        if (entry.snapshot.phase === "calling" && entry.snapshot.role === "caller")
          await this.onAccepted(callId, entry);
        return;
      case "call_reject":
        if (entry.snapshot.role !== "caller" || entry.closing) return;
        entry.closing = true;
        entry.snapshot = { ...entry.snapshot, phase: "ended" };
        this.forget(callId, entry);
        return this.notify(NOTICES.rejected, entry);
      case "call_busy":
        if (["connecting", "connected", "ending"].includes(entry.snapshot.phase) || entry.closing) return;
        entry.closing = true;
        entry.snapshot = { ...entry.snapshot, phase: "busy" };
        this.forget(callId, entry);
        return this.notify(NOTICES.busy, entry);
      case "call_end": {
        if (entry.closing || !isCallPhaseActive(entry.snapshot.phase)) return;
        // A call still ringing here ends as its row says (given up, or timed out), not as the channel says.
        if (event.fromChannel && entry.snapshot.phase === "ringing") return;
        entry.closing = true;
        entry.snapshot = { ...entry.snapshot, phase: "ending" };
        this.forget(callId, entry);
        const status = event.call.status;
        const key =
          status === "missed"
            ? NOTICES.timeout
            : status === "failed"
              ? NOTICES.connection
              : status === "rejected"
                ? NOTICES.rejected
                : NOTICES.ended;
        return this.notify(key, entry);
      }
      case "webrtc_offer":
        if (!fromPeer) return;
        if (entry.snapshot.role !== "callee" && !["connecting", "connected"].includes(entry.snapshot.phase)) return;
        try {
          const session = await this.openSession(callId, entry);
          if (!session || !this.current(callId, entry)) return;
          const answer = await session.acceptOffer(event.sdp);
          await this.options.signalling.send({ type: "webrtc_answer", callId, sdp: answer }).catch(() => undefined);
        } catch {
          this.fail(callId, entry, NOTICES.connection);
        }
        return;
      case "webrtc_answer":
        if (!fromPeer || !entry.session || !["connecting", "connected"].includes(entry.snapshot.phase)) return;
        try {
          await entry.session.acceptAnswer(event.sdp);
        } catch {
          this.fail(callId, entry, NOTICES.connection);
        }
        return;
      case "ice_candidate":
        if (!fromPeer) return;
        if (entry.session) await entry.session.addIceCandidate(event.candidate).catch(() => undefined);
        else entry.earlyCandidates.push(event.candidate);
        return;
      case "screen_share":
        if (fromPeer) this.update(entry, { peerPresenting: event.sharing });
        return;
      case "mic_state":
        if (fromPeer) this.update(entry, { peerMicEnabled: event.enabled });
        return;
    }
  }

  private async onAccepted(callId: string, entry: CallEntry): Promise<void> {
    if (entry.ringTimer) clearTimeout(entry.ringTimer);
    entry.ringTimer = null;
    this.update(entry, { phase: "connecting" });
    try {
      const session = entry.session ?? (await entry.opening);
      if (!session || !this.current(callId, entry)) return;
      const offer = await session.createOffer();
      await this.options.signalling.send({ type: "webrtc_offer", callId, sdp: offer });
    } catch {
      this.fail(callId, entry, NOTICES.connection);
    }
  }

  // ---- local media ---------------------------------------------------------

  private async acquireMedia(video: boolean): Promise<NativeMediaStream | null> {
    const pending = this.pendingMedia;
    if (pending && pending.epoch !== this.mediaEpoch) await pending.result.catch(() => null);
    if (this.localStream) return this.localStream;
    if (this.pendingMedia && this.pendingMedia.epoch === this.mediaEpoch) return this.pendingMedia.result;
    const epoch = this.mediaEpoch;
    const result = acquireCallMedia(this.options.capture, { video, quality: this.effectiveQuality() }).then((got) => {
      if (!got.ok) throw Object.assign(new Error(got.messageKey), { messageKey: got.messageKey });
      if (epoch !== this.mediaEpoch || this.disposed) {
        for (const track of got.stream.getTracks()) track.stop();
        return null;
      }
      this.localStream = got.stream;
      this.micWanted = true;
      this.cameraWanted = video && got.video;
      for (const track of got.stream.getTracks()) {
        track.enabled = track.kind === "audio" ? this.micWanted : this.cameraWanted;
        this.watchEnded(track);
      }
      return got.stream;
    });
    this.pendingMedia = { epoch, result };
    void result
      .finally(() => {
        if (this.pendingMedia?.result === result) this.pendingMedia = null;
      })
      .catch(() => undefined);
    return result;
  }

  private watchEnded(track: NativeMediaTrack): void {
    track.addEventListener(
      "ended",
      () => {
        if (track === this.screenTrack) return void this.stopScreenShare();
        if (track === this.cameraAside) {
          this.cameraAside = null;
          this.cameraWanted = false;
          this.notify("users.videoCallCameraMissing");
          return this.publish();
        }
        if (!this.localStream?.getTracks().includes(track)) return;
        this.localStream.removeTrack(track);
        if (track.kind === "audio") {
          this.micWanted = false;
          this.notify("users.videoCallMicMissing");
        } else {
          this.cameraWanted = false;
          this.notify("users.videoCallCameraMissing");
        }
        this.publish();
      },
      { once: true },
    );
  }

  private releaseMedia(): void {
    this.mediaEpoch += 1;
    this.screenAbort?.abort();
    this.stopScreenTrackOnly();
    for (const track of this.localStream?.getTracks() ?? []) track.stop();
    this.cameraAside?.stop();
    this.cameraAside = null;
    this.localStream = null;
  }

  private sessions(): DirectCallSession[] {
    return [...this.entries.values()]
      .filter((entry) => entry.session && isCallPhaseActive(entry.snapshot.phase))
      .map((entry) => entry.session as DirectCallSession);
  }

  async setMic(enabled: boolean): Promise<void> {
    this.micWanted = enabled;
    const live = liveTrack(this.localStream, "audio");
    if (enabled && !live && this.localStream && !this.isIdle()) {
      if (this.reacquiringMic) return;
      this.reacquiringMic = true;
      const epoch = this.mediaEpoch;
      try {
        const stream = await this.options.capture({ audio: true, video: false });
        const track = liveTrack(stream, "audio");
        if (!track) throw new DOMException("missing-microphone", "NotFoundError");
        if (epoch !== this.mediaEpoch || !this.localStream) {
          track.stop();
        } else {
          this.localStream.addTrack(track);
          this.watchEnded(track);
          for (const session of this.sessions()) await session.replaceAudioTrack(track).catch(() => undefined);
          await this.rooms?.sfu?.replaceAudioTrack(track).catch(() => undefined);
        }
      } catch (failure) {
        this.micWanted = false;
        const key = mediaErrorMessageKey(failure);
        this.notify(key === "users.videoCallDevicesMissing" ? "users.videoCallMicMissing" : key);
      } finally {
        this.reacquiringMic = false;
      }
    } else {
      for (const session of this.sessions()) session.setMicEnabled(enabled);
      for (const track of this.localStream?.getAudioTracks() ?? []) track.enabled = enabled;
    }
    for (const [callId, entry] of this.entries) this.announceMic(callId, entry);
    this.rooms?.announceMic();
    this.publish();
  }

  async setCamera(enabled: boolean): Promise<void> {
    this.cameraWanted = enabled;
    if (this.screenTrack) {
      if (this.cameraAside?.readyState === "live") this.cameraAside.enabled = enabled;
      else if (enabled) await this.captureCamera(true);
      return this.publish();
    }
    const live = liveTrack(this.localStream, "video");
    if (!enabled || live) {
      for (const session of this.sessions()) session.setCameraEnabled(enabled);
      if (live) live.enabled = enabled;
      return this.publish();
    }
    if (this.sessions().length > 0 || this.rooms?.sfu) await this.captureCamera(false);
    this.publish();
  }

  private async captureCamera(aside: boolean): Promise<void> {
    if (this.reacquiringCamera || this.isIdle()) return;
    this.reacquiringCamera = true;
    const epoch = this.mediaEpoch;
    const quality = this.effectiveQuality();
    try {
      const stream = await this.options.capture({ audio: false, video: cameraConstraints(quality) });
      const track = liveTrack(stream, "video");
      if (!track) throw new DOMException("missing-camera", "NotFoundError");
      if (epoch !== this.mediaEpoch || !this.localStream) return track.stop();
      this.watchEnded(track);
      if (aside || this.screenTrack) {
        this.cameraAside = track;
        return;
      }
      this.localStream.addTrack(track);
      for (const session of this.sessions()) await session.replaceVideoTrack(track);
      await this.rooms?.sfu?.replaceVideoTrack(track);
      for (const session of this.sessions())
        await session.setVideoBitrate(cameraBitrate(quality)).catch(() => undefined);
      await this.rooms?.sfu?.setVideoBitrate(cameraBitrate(quality)).catch(() => undefined);
    } catch (failure) {
      this.cameraWanted = false;
      const key = mediaErrorMessageKey(failure);
      this.notify(key === "users.videoCallDevicesMissing" ? "users.videoCallCameraMissing" : key);
    } finally {
      this.reacquiringCamera = false;
    }
  }

  async setVideoQuality(quality: "low" | "high"): Promise<void> {
    if (quality === this.panelQuality) return;
    this.panelQuality = quality;
    await this.applyCameraQuality();
  }

  /** Re-applies the camera quality, as after a change of the stored setting. */
  async applyCameraQuality(): Promise<void> {
    const quality = this.effectiveQuality();
    const camera = liveTrack(this.localStream, "video");
    await camera?.applyConstraints(cameraConstraints(quality)).catch(() => undefined);
    if (this.screenTrack || quality !== this.effectiveQuality()) return;
    for (const session of this.sessions()) await session.setVideoBitrate(cameraBitrate(quality)).catch(() => undefined);
    await this.rooms?.sfu?.setVideoBitrate(cameraBitrate(quality)).catch(() => undefined);
  }

  // ---- screen sharing ------------------------------------------------------

  async setScreenShare(enabled: boolean, capture: ScreenCapture): Promise<void> {
    if (!enabled) return this.stopScreenShare();
    if (this.screenStarting || this.screenTrack || (this.sessions().length === 0 && !this.rooms?.sfu)) return;
    this.screenStarting = true;
    const epoch = this.mediaEpoch;
    const screenGeneration = ++this.screenGeneration;
    const abort = new AbortController();
    this.screenAbort = abort;
    const stale = () =>
      this.disposed || epoch !== this.mediaEpoch || screenGeneration !== this.screenGeneration || this.isIdle();
    try {
      let stream: NativeMediaStream;
      try {
        stream = await capture(presentationConstraints(this.presentationQuality), abort.signal);
        if (abort.signal.aborted) {
          for (const track of stream.getTracks()) track.stop();
          throw new DOMException("Screen capture cancelled", "AbortError");
        }
      } catch (failure) {
        if (!stale()) {
          const { name, message } = failure as { name?: string; message?: string };
          console.warn("[calls] Screen capture failed", name, message);
          this.notify(NOTICES.screenDenied);
        }
        return;
      }
      const track = liveTrack(stream, "video");
      if (!track || stale()) {
        for (const held of stream.getTracks()) held.stop();
        return;
      }
      const camera = liveTrack(this.localStream, "video");
      if (camera) {
        this.localStream?.removeTrack(camera);
        this.cameraAside = camera;
      }
      this.localStream ??= createNativeStream();
      this.localStream.addTrack(track);
      this.screenTrack = track;
      this.watchEnded(track);
      try {
        const sfu = this.rooms?.sfu;
        for (const session of this.sessions()) await session.replaceVideoTrack(track);
        await sfu?.replaceVideoTrack(track);
        const bitrate = presentationBitrate(this.presentationQuality);
        for (const session of this.sessions()) await session.setVideoBitrate(bitrate, "maintain-resolution");
        await sfu?.setVideoBitrate(bitrate, "maintain-resolution");
      } catch {
        await this.stopScreenShare();
        return this.notify(NOTICES.screenDenied);
      }
      this.publish();
      for (const callId of this.entries.keys()) {
        void this.options.signalling.send({ type: "screen_share", callId, sharing: true }).catch(() => undefined);
      }
      this.rooms?.setPresenting(true);
    } finally {
      this.screenStarting = false;
    }
  }

  private stopScreenTrackOnly(): boolean {
    this.screenGeneration += 1;
    this.screenAbort?.abort();
    this.screenAbort = null;
    const track = this.screenTrack;
    if (!track) return false;
    this.screenTrack = null;
    this.localStream?.removeTrack(track);
    track.stop();
    return true;
  }

  private async stopScreenShare(): Promise<void> {
    if (!this.stopScreenTrackOnly()) return;
    const camera = this.cameraAside?.readyState === "live" ? this.cameraAside : null;
    this.cameraAside = null;
    if (camera) {
      camera.enabled = this.cameraWanted;
      this.localStream?.addTrack(camera);
    }
    this.publish();
    for (const [callId, entry] of this.entries) {
      void this.options.signalling.send({ type: "screen_share", callId, sharing: false }).catch(() => undefined);
      try {
        await entry.session?.replaceVideoTrack(camera);
      } catch {
        this.fail(callId, entry, NOTICES.connection);
      }
    }
    this.rooms?.setPresenting(false);
    try {
      await this.rooms?.sfu?.replaceVideoTrack(camera);
    } catch {
      await this.rooms?.leave({ notice: NOTICES.connection });
    }
    await this.applyCameraQuality();
  }

  async setPresentationQuality(preset: PresentationQuality): Promise<void> {
    if (this.disposed || preset === this.presentationQuality) return;
    const previous = this.presentationQuality;
    this.presentationQuality = preset;
    const track = this.screenTrack;
    if (track) {
      try {
        await track.applyConstraints(presentationConstraints(preset));
        if (track === this.screenTrack) {
          for (const session of this.sessions()) {
            await session.setVideoBitrate(presentationBitrate(preset), "maintain-resolution");
          }
          await this.rooms?.sfu?.setVideoBitrate(presentationBitrate(preset), "maintain-resolution");
        }
      } catch {
        this.presentationQuality = previous;
        await track.applyConstraints(presentationConstraints(previous)).catch(() => undefined);
        this.notify("users.presentationQualityFailed");
      }
    }
    this.publish();
  }

  addPeople(userIds: string[]): void {
    if (this.rooms) void this.rooms.addPeople(userIds);
    else if (userIds.length > 0) this.notify(NOTICES.groupUnavailable);
  }

  // ---- heartbeat, page exit, dispose --------------------------------------

  private scheduleHeartbeat(): void {
    if (this.disposed || this.heartbeatTimer || this.isIdle()) return;
    this.heartbeatTimer = setTimeout(() => {
      this.heartbeatTimer = null;
      void this.beat().finally(() => this.scheduleHeartbeat());
    }, this.heartbeatMs);
  }

  private async beat(): Promise<void> {
    const open = [...this.entries.entries()].filter(([, entry]) =>
      ["connecting", "connected"].includes(entry.snapshot.phase),
    );
    const relayed: string[] = [];
    await Promise.all(
      open.map(async ([callId, entry]) => {
        if (await entry.session?.isRelayed().catch(() => false)) relayed.push(callId);
      }),
    );
    // A broadcast is not kept for a peer whose channel was cut meanwhile: a shared screen is told again.
    if (this.screenTrack) {
      for (const [callId] of open) {
        void this.options.signalling.send({ type: "screen_share", callId, sharing: true }).catch(() => undefined);
      }
    }
    const ids = open.map(([callId]) => callId);
    await this.options.backend
      .heartbeat(ids.length ? ids : null, this.rooms?.publishedRoomId ?? null, relayed.length ? relayed : null)
      .catch(() => undefined);
    await this.rooms?.refreshRoster();
  }

  /** The window goes away (closed, quit, or hidden for good): each open call is ended for the other side. */
  endAllOnExit(): void {
    for (const [callId, entry] of this.entries) {
      if (isCallPhaseActive(entry.snapshot.phase)) this.options.endOnExit?.(callId);
    }
    this.rooms?.leaveOnExit();
  }

  async dispose(): Promise<void> {
    if (this.disposed) return;
    this.disposed = true;
    this.removeSignalListener();
    this.options.pageEvents?.removeEventListener("pagehide", this.onPageHide);
    if (this.heartbeatTimer) clearTimeout(this.heartbeatTimer);
    this.heartbeatTimer = null;
    for (const entry of this.entries.values()) {
      if (entry.ringTimer) clearTimeout(entry.ringTimer);
      if (entry.disconnectTimer) clearTimeout(entry.disconnectTimer);
      entry.session?.close();
      entry.readied?.close();
    }
    this.entries.clear();
    await this.rooms?.dispose();
    this.subscribers.clear();
    this.releaseMedia();
    await this.options.signalling.stop();
  }
}
