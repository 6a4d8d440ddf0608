// Tracks and streams of the native call engine, shaped like the browser's
// media objects the call code works with. The media itself stays in the
// engine: a track here is its id, its kind and what the page asked of it.
import { invokeDesktop, listenDesktop } from "@/platform/shell/desktop";

/** What the engine reports of a track it created. */
export interface TrackInfo {
  id: string;
  kind: "audio" | "video";
  width?: number | null;
  height?: number | null;
}

const registry = new Map<string, NativeMediaTrack>();
let endedListener: Promise<void> | null = null;

export class NativeMediaTrack extends EventTarget {
  readonly id: string;
  readonly kind: "audio" | "video";
  readonly muted = false;
  readonly owned: boolean;
  private readonly settings: { width?: number; height?: number };
  private isEnabled = true;
  private state: "live" | "ended" = "live";

  constructor(info: TrackInfo, owned: boolean) {
    super();
    this.id = info.id;
    this.kind = info.kind;
    this.owned = owned;
    this.settings = {
      ...(typeof info.width === "number" ? { width: info.width } : {}),
      ...(typeof info.height === "number" ? { height: info.height } : {}),
    };
    registry.set(this.id, this);
  }

  get enabled(): boolean {
    return this.isEnabled;
  }

  set enabled(value: boolean) {
    if (value === this.isEnabled || this.state === "ended") return;
    this.isEnabled = value;
    invokeDesktop("native_media_enabled", { id: this.id, enabled: value }).catch((failure: unknown) => {
      console.warn("[native-calls] Media track failed", failure);
      this.end();
    });
  }

  get readyState(): "live" | "ended" {
    return this.state;
  }

  getSettings(): { width?: number; height?: number } {
    return { ...this.settings };
  }

  async applyConstraints(constraints: object = {}): Promise<void> {
    await invokeDesktop("native_media_constraints", { id: this.id, constraints });
  }

  /** Releases the track without announcing it: the caller knows. */
  stop(): void {
    if (!this.markEnded()) return;
    if (!this.owned) return;
    invokeDesktop("native_media_stop", { id: this.id }).catch((failure: unknown) =>
      console.warn("[native-calls] Release failed", failure),
    );
  }

  /** The engine, the peer or the slot ended the track. */
  end(): void {
    if (this.markEnded()) this.dispatchEvent(new Event("ended"));
  }

  private markEnded(): boolean {
    if (this.state === "ended") return false;
    this.state = "ended";
    if (registry.get(this.id) === this) registry.delete(this.id);
    return true;
  }
}

export class NativeMediaStream extends EventTarget {
  private tracks: NativeMediaTrack[];

  constructor(tracks: readonly NativeMediaTrack[] = []) {
    super();
    this.tracks = [...tracks];
  }

  getTracks(): NativeMediaTrack[] {
    return [...this.tracks];
  }

  getAudioTracks(): NativeMediaTrack[] {
    return this.tracks.filter((track) => track.kind === "audio");
  }

  getVideoTracks(): NativeMediaTrack[] {
    return this.tracks.filter((track) => track.kind === "video");
  }

  addTrack(track: NativeMediaTrack): void {
    if (this.tracks.includes(track)) return;
    this.tracks.push(track);
    this.dispatchEvent(new Event("addtrack"));
  }

  removeTrack(track: NativeMediaTrack): void {
    if (!this.tracks.includes(track)) return;
    this.tracks = this.tracks.filter((held) => held !== track);
    this.dispatchEvent(new Event("removetrack"));
  }
}

export function createNativeStream(tracks: readonly NativeMediaTrack[] = []): NativeMediaStream {
  return new NativeMediaStream(tracks);
}

export function liveTrack(stream: NativeMediaStream | null, kind: "audio" | "video"): NativeMediaTrack | null {
  return stream?.getTracks().find((track) => track.kind === kind && track.readyState === "live") ?? null;
}

/** One page-wide subscription that ends the registered track the engine reports as ended. */
export function ensureEndedListener(): Promise<void> {
  endedListener ??= listenDesktop<string>("native-media-ended", (event) => {
    registry.get(String(event.payload))?.end();
  }).then(
    () => undefined,
    (failure: unknown) => {
      endedListener = null;
      throw failure;
    },
  );
  return endedListener;
}

export function trackInfosOf(answer: unknown): TrackInfo[] {
  return (Array.isArray(answer) ? answer : [answer]).filter(
    (info): info is TrackInfo =>
      Boolean(info) &&
      typeof (info as TrackInfo).id === "string" &&
      ((info as TrackInfo).kind === "audio" || (info as TrackInfo).kind === "video"),
  );
}
