// The zone call of a room: the people seated in one zone talk through the
// SFU over "office-room-media". One object per room page holds the join, the
// subscriptions to the others' tracks, the toggles and the leave; each
// asynchronous step re-checks the attempt counter so that a leave wins.
import {
  cameraBitrate,
  cameraConstraints,
  createNativeStream,
  presentationConstraints,
  type NativeMediaStream,
  type NativeMediaTrack,
  type PresentationQuality,
  type PresentationRole,
  type RoomMediaApi,
} from "@/features/calls";
import type { RoomParticipant } from "../runtime/officeTypes";

export type CameraQuality = "low" | "high";
export type PresentationState = { started: boolean; presenterId: string | null; speakerId: string | null };

export interface RoomMediaOptions {
  sessionId: string | null;
  participants: readonly RoomParticipant[];
  zoneId: string | null;
  role: PresentationRole | null;
  maySpeak: boolean;
  presentation: PresentationState | null;
  /** Makes way for a join of the given origin; false: the join gives way instead (nothing is captured). */
  beforeJoin: (origin: string) => Promise<boolean>;
}

export interface RoomMediaState {
  local: NativeMediaStream | null;
  remote: ReadonlyMap<string, NativeMediaStream>;
  localScreen: NativeMediaStream | null;
  remoteScreens: ReadonlyMap<string, NativeMediaStream>;
  active: boolean;
  busy: boolean;
  error: string | null;
  origin: string;
  mic: boolean;
  camera: boolean;
  screenSharing: boolean;
  videoQuality: CameraQuality;
  quality: PresentationQuality;
}

export const IDLE_ROOM_MEDIA: RoomMediaState = {
  local: null,
  remote: new Map(),
  localScreen: null,
  remoteScreens: new Map(),
  active: false,
  busy: false,
  error: null,
  origin: "manual",
  mic: true,
  camera: false,
  screenSharing: false,
  videoQuality: "low",
  quality: "4k",
};

/** The parts of an SFU session the zone call uses. */
export interface RoomSfu {
  publish(stream: NativeMediaStream, role?: "presenter" | "viewer"): Promise<void>;
  subscribe(userId: string, trackNames: readonly string[], sourceMids?: Record<string, string>): Promise<boolean>;
  drop(userId: string): Promise<void>;
  streamFor(userId: string): NativeMediaStream | null;
  screenFor(userId: string): NativeMediaStream | null;
  onRemoteStream(callback: (userId: string) => void): void;
  onConnectionState(callback: (state: string) => void): void;
  replaceVideoTrack(track: NativeMediaTrack | null): Promise<void>;
  replaceScreenTrack(track: NativeMediaTrack | null, preset?: PresentationQuality): Promise<void>;
  setVideoBitrate(bps: number): Promise<void>;
  close(): void;
}

export interface RoomMediaDeps {
  userId: string;
  supported: boolean;
  capture(request: { audio: boolean; video: boolean | object }): Promise<NativeMediaStream>;
  captureScreen(
    constraints: object,
    ownerDocument: Document | undefined,
    signal: AbortSignal,
  ): Promise<NativeMediaStream>;
  createApi(sessionId: string, zoneId: string): RoomMediaApi;
  /** The SFU session of a join; the room media sends the "leave" itself. */
  createSfu(roomId: string, api: RoomMediaApi): RoomSfu;
  rpc(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** The call coordination's serial runner. */
  transition<T>(work: () => Promise<T>): Promise<T>;
  /** The text of a key of the office's dictionaries. */
  text(key: string): string;
  onChange(state: RoomMediaState): void;
  log(message: string, failure: unknown): void;
}

export const ROOM_MEDIA_TEXTS = {
  noSession: "roomCall.noSession",
  unavailable: "roomCall.callUnavailable",
  ended: "roomCall.callEnded",
  receiving: "roomCall.receivingFailed",
  share: "roomCall.shareUnavailable",
  video: "roomCall.videoUnavailable",
  mic: "roomCall.micUnavailable",
  videoQuality: "roomCall.videoQualityUnavailable",
  shareQuality: "roomCall.shareQualityUnavailable",
} as const;

interface Call {
  roomId: string;
  stream: NativeMediaStream;
  sfu: RoomSfu;
  api: RoomMediaApi;
  subscriptions: Map<string, { mediaId: string | null; signature: string }>;
  queue: Promise<unknown>;
  cameraTrack: NativeMediaTrack | null;
}

class Abandoned extends Error {}

function stopStream(stream: NativeMediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

/** The tracks of one person the user should receive, or none. */
export function wantedTracks(
  participant: RoomParticipant,
  presentation: PresentationState | null,
): { trackName: string; mid?: string }[] {
  const tracks = (participant.tracks ?? []).filter((track) => {
    if (track.trackName.endsWith("-screen") && !participant.screen_sharing) return false;
    if (track.trackName.endsWith("-video") && !participant.camera_enabled) return false;
    if (!presentation) return true;
    if (!presentation.started) return false;
    if (participant.user_id === presentation.presenterId) return true;
    return participant.user_id === presentation.speakerId && track.trackName.endsWith("-audio");
  });
  return tracks.map(({ trackName, mid }) => (mid ? { trackName, mid } : { trackName }));
}

/** The sorted pairs of track name and mid: what a subscription was made for. */
export function trackSignature(tracks: readonly { trackName: string; mid?: string }[]): string {
  return tracks
    .map((track) => `${track.trackName}:${track.mid ?? ""}`)
    .sort()
    .join(",");
}

export class RoomMedia {
  private state: RoomMediaState = IDLE_ROOM_MEDIA;
  private options: RoomMediaOptions;
  private call: Call | null = null;
  private attempt = 0;
  private joining = false;
  /** The running join has reached its turn in the coordination's transition. */
  private joinInside = false;
  private toggling = false;
  private screenFollowUp = false;
  private screenAbort: AbortController | null = null;
  private mediaChain: Promise<unknown> = Promise.resolve();
  private pendingCaptures = new Set<NativeMediaStream>();

  constructor(
    private readonly deps: RoomMediaDeps,
    options: RoomMediaOptions,
  ) {
    this.options = options;
  }

  get current(): RoomMediaState {
    return this.state;
  }

  private set(change: Partial<RoomMediaState>): void {
    this.state = { ...this.state, ...change };
    this.deps.onChange(this.state);
  }

  get speakingAllowed(): boolean {
    return this.options.role === null || this.options.maySpeak;
  }

  get micLocked(): boolean {
    return this.options.role !== null && !this.options.maySpeak;
  }

  get viewerLocked(): boolean {
    return this.options.role === "viewer";
  }

  private ownRow(): RoomParticipant | null {
    const { sessionId, participants } = this.options;
    return participants.find((row) => row.session_id === sessionId) ?? null;
  }

  get joinAvailable(): boolean {
    return this.options.sessionId !== null && this.options.zoneId !== null && this.ownRow() !== null;
  }

  /** Takes the room's newest options: subscriptions follow, a forbidden microphone goes off. */
  update(options: RoomMediaOptions): void {
    const previous = this.options;
    this.options = options;
    if (previous.sessionId !== options.sessionId || previous.zoneId !== options.zoneId) {
      if (this.call || this.joining) this.leave();
      return;
    }
    if (!this.call || !this.state.active) return;
    this.syncSubscriptions();
    if (this.micLocked && this.state.mic) void this.forceMicOff();
  }

  // ---- media state on the room session ---------------------------------------

  /** Writes mic, camera and screen on the room session, each after the previous one. */
  setMediaState(mic: boolean, camera: boolean, screen: boolean): Promise<void> {
    const sessionId = this.options.sessionId;
    const write = this.mediaChain.then(() => {
      if (!sessionId) throw new Error(this.deps.text(ROOM_MEDIA_TEXTS.noSession));
      return this.deps.rpc("office_set_media_state", {
        p_session_id: sessionId,
        p_mic: mic,
        p_camera: camera,
        p_screen: screen,
      });
    });
    this.mediaChain = write.catch(() => undefined);
    return write.then(() => undefined);
  }

  // ---- joining -----------------------------------------------------------------

  private check(attempt: number): void {
    if (attempt !== this.attempt) throw new Abandoned();
  }

  async join(video = false, origin = "manual"): Promise<void> {
    const { sessionId, zoneId } = this.options;
    if (!this.deps.supported || !sessionId || this.joining || this.call) return;
    if (!zoneId || !this.ownRow()) return;
    const attempt = ++this.attempt;
    this.joining = true;
    this.set({ busy: true, origin, error: null });
    const api = this.deps.createApi(sessionId, zoneId);
    let stream: NativeMediaStream | null = null;
    let sfu: RoomSfu | null = null;
    try {
      await this.deps.transition(async () => {
        this.check(attempt);
        this.joinInside = true;
        if (!(await this.options.beforeJoin(origin))) throw new Abandoned();
        this.check(attempt);
        const speaking = this.speakingAllowed;
        const withVideo = video && this.options.role !== "viewer";
        stream = await this.deps.capture({
          audio: true,
          video: withVideo ? cameraConstraints(this.state.videoQuality) : false,
        });
        this.pendingCaptures.add(stream);
        this.check(attempt);
        for (const track of stream.getAudioTracks()) track.enabled = speaking;
        const opened = this.deps.createSfu(sessionId, api);
        sfu = opened;
        opened.onRemoteStream((userId) => this.showRemote(opened, userId));
        opened.onConnectionState((state) => {
          if ((state !== "failed" && state !== "closed") || this.call?.sfu !== opened) return;
          this.leave();
          this.set({ error: this.deps.text(ROOM_MEDIA_TEXTS.ended) });
        });
        await opened.publish(stream, this.options.role === "viewer" ? "viewer" : "presenter");
        this.check(attempt);
        const camera = stream.getVideoTracks()[0] ?? null;
        await this.setMediaState(speaking, camera !== null, false);
        this.check(attempt);
        await api.connected();
        this.check(attempt);
        let mic = speaking;
        if (speaking && !this.speakingAllowed) {
          for (const track of stream.getAudioTracks()) track.enabled = false;
          mic = false;
          await this.setMediaState(false, camera !== null, false);
          this.check(attempt);
        }
        this.pendingCaptures.delete(stream);
        this.call = {
          roomId: sessionId,
          stream,
          sfu: opened,
          api,
          subscriptions: new Map(),
          queue: Promise.resolve(),
          cameraTrack: camera,
        };
        this.set({ mic, camera: camera !== null, local: stream, active: true });
      });
    } catch (failure) {
      (sfu as RoomSfu | null)?.close();
      const captured = stream as NativeMediaStream | null;
      if (captured) {
        this.pendingCaptures.delete(captured);
        stopStream(captured);
      }
      void api.leave(sessionId).catch(() => undefined);
      if (!(failure instanceof Abandoned) && attempt === this.attempt) {
        this.call = null;
        this.set({ error: this.errorText(failure, ROOM_MEDIA_TEXTS.unavailable) });
      }
    } finally {
      if (attempt === this.attempt) {
        this.joining = false;
        this.joinInside = false;
        this.set({ busy: false });
      }
    }
    if (this.call) this.syncSubscriptions();
  }

  private errorText(failure: unknown, fallback: string): string {
    const key = (failure as { messageKey?: unknown })?.messageKey;
    if (typeof key === "string") return this.deps.text(key);
    return failure instanceof Error && failure.message && !(failure instanceof Abandoned)
      ? failure.message
      : this.deps.text(fallback);
  }

  private showRemote(sfu: RoomSfu, userId: string): void {
    if (this.call?.sfu !== sfu) return;
    const remote = new Map(this.state.remote);
    const screens = new Map(this.state.remoteScreens);
    const stream = sfu.streamFor(userId);
    const screen = sfu.screenFor(userId);
    if (stream) remote.set(userId, stream);
    else remote.delete(userId);
    if (screen) screens.set(userId, screen);
    else screens.delete(userId);
    this.set({ remote, remoteScreens: screens });
  }

  // ---- receiving ------------------------------------------------------------------

  private syncSubscriptions(): void {
    const call = this.call;
    if (!call) return;
    const run = call.queue.then(() => this.applySubscriptions(call));
    call.queue = run.catch((failure: unknown) => {
      if (this.call !== call) return;
      this.deps.log("[office-call] Subscription failed", failure);
      this.leave();
      this.set({ error: this.deps.text(ROOM_MEDIA_TEXTS.receiving) });
    });
  }

  private async applySubscriptions(call: Call): Promise<void> {
    if (this.call !== call) return;
    const { sessionId, participants, zoneId, presentation } = this.options;
    const wanted = new Map<string, { row: RoomParticipant; tracks: { trackName: string; mid?: string }[] }>();
    for (const row of participants) {
      if (row.session_id === sessionId || row.user_id === this.deps.userId || !row.in_call) continue;
      if ((row.call_zone ?? null) !== (zoneId ?? null)) continue;
      const tracks = wantedTracks(row, presentation);
      if (tracks.length > 0) wanted.set(row.user_id, { row, tracks });
    }
    for (const userId of [...call.subscriptions.keys()]) {
      if (wanted.has(userId)) continue;
      call.subscriptions.delete(userId);
      await this.dropUser(call, userId);
    }
    for (const [userId, { row, tracks }] of wanted) {
      if (this.call !== call) return;
      const signature = trackSignature(tracks);
      const held = call.subscriptions.get(userId);
      const mediaId = row.media_id ?? null;
      if (held && held.mediaId === mediaId && held.signature === signature) continue;
      if (held && held.mediaId !== mediaId) {
        call.subscriptions.delete(userId);
        await this.dropUser(call, userId);
      }
      const mids = Object.fromEntries(tracks.flatMap((track) => (track.mid ? [[track.trackName, track.mid]] : [])));
      const complete = await call.sfu.subscribe(
        userId,
        tracks.map((track) => track.trackName),
        mids,
      );
      if (this.call !== call) return;
      call.subscriptions.set(userId, { mediaId, signature: complete ? signature : "" });
    }
  }

  private async dropUser(call: Call, userId: string): Promise<void> {
    await call.sfu.drop(userId);
    const remote = new Map(this.state.remote);
    const screens = new Map(this.state.remoteScreens);
    remote.delete(userId);
    screens.delete(userId);
    if (this.call === call) this.set({ remote, remoteScreens: screens });
  }

  // ---- toggles ------------------------------------------------------------------------

  private async toggle(work: (call: Call) => Promise<void>, followUp = false): Promise<void> {
    const call = this.call;
    if (!call) return;
    if (this.toggling) {
      if (followUp) this.screenFollowUp = true;
      return;
    }
    this.toggling = true;
    try {
      await work(call);
    } finally {
      this.toggling = false;
      if (this.screenFollowUp) {
        this.screenFollowUp = false;
        if (this.state.screenSharing) void this.toggleScreen();
      }
    }
  }

  /** A failure of a toggle: its text, and a leave once the SFU had been changed. */
  private toggleFailed(call: Call, failure: unknown, fallback: string, sfuChanged: boolean): void {
    if (this.call !== call) return;
    if (sfuChanged) this.leave();
    this.set({ error: this.errorText(failure, fallback) });
  }

  toggleScreen(ownerDocument?: Document, followUp = false): Promise<void> {
    if (this.viewerLocked) return Promise.resolve();
    return this.toggle(async (call) => {
      const sharing = !this.state.screenSharing;
      let sfuChanged = false;
      let captured: NativeMediaStream | null = null;
      try {
        if (sharing) {
          this.screenAbort = new AbortController();
          captured = await this.deps.captureScreen(
            presentationConstraints(this.state.quality),
            ownerDocument,
            this.screenAbort.signal,
          );
          this.screenAbort = null;
          if (this.call !== call) return stopStream(captured);
        }
        const track = captured?.getVideoTracks()[0] ?? null;
        sfuChanged = true;
        await call.sfu.replaceScreenTrack(track, this.state.quality);
        await this.setMediaState(this.state.mic, this.state.camera, sharing);
        if (this.call !== call) return stopStream(captured);
        stopStream(this.state.localScreen);
        track?.addEventListener("ended", () => {
          if (this.state.localScreen === captured) void this.toggleScreen(undefined, true);
        });
        this.set({ localScreen: captured, screenSharing: sharing });
      } catch (failure) {
        this.screenAbort = null;
        stopStream(captured);
        this.toggleFailed(call, failure, ROOM_MEDIA_TEXTS.share, sfuChanged);
      }
    }, followUp);
  }

  toggleCamera(): Promise<void> {
    if (this.viewerLocked) return Promise.resolve();
    return this.toggle(async (call) => {
      const on = !this.state.camera;
      let sfuChanged = false;
      try {
        let track = call.cameraTrack;
        if (on && (!track || track.readyState !== "live")) {
          const captured = await this.deps.capture({ audio: false, video: cameraConstraints(this.state.videoQuality) });
          track = captured.getVideoTracks()[0] ?? null;
          if (!track) throw new Error(this.deps.text(ROOM_MEDIA_TEXTS.video));
          if (this.call !== call) return track.stop();
          for (const held of call.stream.getVideoTracks()) {
            call.stream.removeTrack(held);
            held.stop();
          }
          call.stream.addTrack(track);
          call.cameraTrack = track;
        }
        sfuChanged = true;
        await call.sfu.replaceVideoTrack(on ? track : null);
        if (on) await call.sfu.setVideoBitrate(cameraBitrate(this.state.videoQuality));
        await this.setMediaState(this.state.mic, on, this.state.screenSharing);
        if (track) track.enabled = on;
        if (this.call === call) this.set({ camera: on, local: createNativeStream(call.stream.getTracks()) });
      } catch (failure) {
        this.toggleFailed(call, failure, ROOM_MEDIA_TEXTS.video, sfuChanged);
      }
    });
  }

  toggleMic(): Promise<void> {
    if (this.micLocked) return Promise.resolve();
    return this.toggle(async (call) => {
      const on = !this.state.mic;
      try {
        await this.setMediaState(on, this.state.camera, this.state.screenSharing);
        if (this.call !== call) return;
        if (on && !this.speakingAllowed) return this.forceMicOff();
        for (const track of call.stream.getAudioTracks()) track.enabled = on;
        this.set({ mic: on });
      } catch (failure) {
        this.toggleFailed(call, failure, ROOM_MEDIA_TEXTS.mic, false);
      }
    });
  }

  /** Turns the microphone off because speaking is not allowed; a failed write leaves. */
  private async forceMicOff(): Promise<void> {
    const call = this.call;
    if (!call) return;
    for (const track of call.stream.getAudioTracks()) track.enabled = false;
    this.set({ mic: false });
    try {
      await this.setMediaState(false, this.state.camera, this.state.screenSharing);
    } catch {
      if (this.call === call) this.leave();
    }
  }

  async setVideoQuality(preset: CameraQuality): Promise<void> {
    this.set({ videoQuality: preset });
    const call = this.call;
    const track = call?.cameraTrack;
    if (!call || !track || track.readyState !== "live") return;
    try {
      await track.applyConstraints(cameraConstraints(preset));
      await call.sfu.setVideoBitrate(cameraBitrate(preset));
    } catch (failure) {
      this.toggleFailed(call, failure, ROOM_MEDIA_TEXTS.videoQuality, false);
    }
  }

  async setPresentationQuality(preset: PresentationQuality): Promise<void> {
    const call = this.call;
    const track = this.state.localScreen?.getVideoTracks()[0];
    try {
      if (call && track && track.readyState === "live") {
        await track.applyConstraints(presentationConstraints(preset));
        await call.sfu.replaceScreenTrack(track, preset);
      }
      this.set({ quality: preset });
    } catch (failure) {
      if (call) this.toggleFailed(call, failure, ROOM_MEDIA_TEXTS.shareQuality, false);
    }
  }

  // ---- leaving --------------------------------------------------------------------------

  private stopEverything(): void {
    this.screenAbort?.abort();
    this.screenAbort = null;
    for (const stream of this.pendingCaptures) stopStream(stream);
    this.pendingCaptures.clear();
    const call = this.call;
    this.call = null;
    stopStream(this.state.localScreen);
    if (call) {
      stopStream(call.stream);
      call.cameraTrack?.stop();
      call.sfu.close();
      void call.api.leave(call.roomId).catch(() => undefined);
    }
    this.toggling = false;
    this.screenFollowUp = false;
    this.set({
      mic: true,
      camera: false,
      screenSharing: false,
      localScreen: null,
      remoteScreens: new Map(),
      local: null,
      remote: new Map(),
      active: false,
    });
  }

  /** Leaves the call; never fails. A join in progress is abandoned. */
  leave(): void {
    this.attempt += 1;
    this.joining = false;
    this.joinInside = false;
    this.stopEverything();
    this.set({ busy: false });
  }

  /**
   * Leaves because a direct call takes over: a join still waiting for its
   * turn in the transition runs afterwards; one already inside is abandoned.
   */
  leaveForSwitch(): void {
    if (this.joining && !this.joinInside) return;
    this.leave();
  }
}
