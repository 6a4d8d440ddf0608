// One native peer of the engine, driven from the page: its commands run one
// after another, its events arrive in order on a channel of its own.
import { invokeDesktop } from "@/platform/shell/desktop";
import { requireShell } from "@/platform/shell/pageApi";
import type { DesktopCommand } from "@/platform/shell/commandContract.generated";
import { NativeMediaTrack, type TrackInfo } from "./nativeMedia";

export interface IceConfig {
  urls: string | string[];
  username?: string;
  credential?: string;
}

export interface Sdp {
  type: "offer" | "answer";
  sdp: string;
}

export interface Candidate {
  candidate: string;
  sdpMid?: string | null;
  sdpMLineIndex?: number | null;
}

export type ConnectionState = "new" | "connecting" | "connected" | "disconnected" | "failed" | "closed";

export type PeerEvent =
  | { type: "connection"; state: ConnectionState }
  | { type: "track"; track: TrackInfo; mid?: string | null; audioOutput?: boolean }
  | { type: "ice"; candidate: Candidate }
  | { type: "dataState"; state: string }
  | { type: "dataMessage"; text: string };

export const CONNECTION_LOST = "Connessione audio/video interrotta";
export const CONNECTION_TIMEOUT = "Tempo di connessione audio/video scaduto";
const CONNECTION_WAIT_MS = 15_000;

export interface SlotSpec {
  slot: string;
  kind: "audio" | "video";
  track: NativeMediaTrack | null;
}

type Waiter = (error?: Error) => void;

export class NativePeerClient {
  readonly id = crypto.randomUUID();
  private readonly ready: Promise<void>;
  private queue: Promise<unknown> = Promise.resolve();
  private closed = false;
  private state: ConnectionState = "new";
  private readonly waiters = new Set<Waiter>();
  private readonly remoteTracks = new Map<string, NativeMediaTrack>();
  private readonly remoteMids = new Map<string, string>();
  private readonly channel;

  constructor(
    iceServers: readonly IceConfig[],
    private readonly onEvent: (event: PeerEvent, track?: NativeMediaTrack) => void,
    options: { dataOnly?: boolean; sfu?: boolean } = {},
  ) {
    this.channel = requireShell().createChannel((message) => this.handle(message as PeerEvent));
    this.ready = invokeDesktop("native_peer_open", {
      id: this.id,
      dataOnly: options.dataOnly ?? false,
      sfu: options.sfu ?? false,
      iceServers: iceServers.map((server) => ({
        ...server,
        urls: typeof server.urls === "string" ? [server.urls] : [...server.urls],
      })),
      events: this.channel,
    }).then(() => undefined);
    // A failed open is every later command's answer, not an unhandled rejection.
    this.ready.catch(() => undefined);
  }

  get connectionState(): ConnectionState {
    return this.state;
  }

  private handle(event: PeerEvent): void {
    if (this.closed || !event || typeof event !== "object") return;
    if (event.type === "connection") {
      this.state = event.state;
      if (event.state === "connected") this.settleWaiters();
      else if (event.state === "failed" || event.state === "closed") this.settleWaiters(new Error(CONNECTION_LOST));
      this.onEvent(event);
    } else if (event.type === "track") {
      let track = this.remoteTracks.get(event.track.id);
      if (!track || track.readyState === "ended") {
        track = new NativeMediaTrack(event.track, false);
        this.remoteTracks.set(track.id, track);
      }
      if (event.mid) this.remoteMids.set(event.mid, track.id);
      this.onEvent(event, track);
    } else {
      this.onEvent(event);
    }
  }

  private settleWaiters(error?: Error): void {
    const waiting = [...this.waiters];
    this.waiters.clear();
    for (const waiter of waiting) waiter(error);
  }

  run<T = unknown>(command: DesktopCommand, args: Record<string, unknown> = {}): Promise<T> {
    const next = this.queue.then(async () => {
      await this.ready;
      if (this.closed) throw new Error("native-peer-closed");
      try {
        return await invokeDesktop<T>(command, { id: this.id, ...args } as never);
      } catch (failure) {
        throw failure instanceof Error ? failure : new Error(String(failure));
      }
    });
    this.queue = next.catch(() => undefined);
    return next;
  }

  slots(list: readonly SlotSpec[], sendOnly = false): Promise<unknown> {
    return this.run("native_peer_slots", {
      sendOnly,
      slots: list.map(({ slot, kind, track }) => ({ slot, kind, trackId: track?.id ?? null })),
    });
  }

  async local(operation: "offer" | "answer", gather = false): Promise<Sdp> {
    const answer = await this.run<Partial<Sdp> | null>("native_peer_sdp", { operation, sdp: null, gather });
    if (!answer || typeof answer.sdp !== "string" || !answer.sdp) throw new Error("missing-sdp");
    return { type: answer.type === "answer" ? "answer" : "offer", sdp: answer.sdp };
  }

  remote(sdp: Sdp): Promise<unknown> {
    return this.run("native_peer_sdp", { operation: "remote", sdp, gather: false });
  }

  ice(candidate: Candidate): Promise<unknown> {
    return this.run("native_peer_ice", { candidate });
  }

  replace(slot: string, track: NativeMediaTrack | null): Promise<unknown> {
    return this.run("native_peer_replace", { slot, trackId: track?.id ?? null });
  }

  bitrate(slot: string, maxBitrate: number, degradation = "balanced"): Promise<unknown> {
    return this.run("native_peer_bitrate", { slot, maxBitrate, degradation });
  }

  mids(): Promise<Record<string, string>> {
    return this.run<Record<string, string>>("native_peer_mids");
  }

  async stopSlots(slots: readonly string[], mids: readonly string[] = []): Promise<string[]> {
    const stopped = (await this.run<string[] | null>("native_peer_stop_slots", { slots, mids })) ?? [];
    for (const mid of stopped) {
      const trackId = this.remoteMids.get(mid);
      this.remoteMids.delete(mid);
      if (!trackId) continue;
      this.remoteTracks.get(trackId)?.end();
      this.remoteTracks.delete(trackId);
    }
    return stopped;
  }

  waitForOutbound(slots: readonly string[]): Promise<unknown> {
    return this.run("native_peer_wait_outbound", { slots });
  }

  async relayed(): Promise<boolean> {
    return (await this.run<boolean>("native_peer_relayed")) === true;
  }

  waitForConnection(): Promise<void> {
    if (this.closed || this.state === "failed" || this.state === "closed") {
      return Promise.reject(new Error(CONNECTION_LOST));
    }
    if (this.state === "connected") return Promise.resolve();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters.delete(waiter);
        reject(new Error(CONNECTION_TIMEOUT));
      }, CONNECTION_WAIT_MS);
      const waiter: Waiter = (error) => {
        clearTimeout(timer);
        if (error) reject(error);
        else resolve();
      };
      this.waiters.add(waiter);
    });
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.settleWaiters(new Error(CONNECTION_LOST));
    for (const track of this.remoteTracks.values()) track.end();
    this.remoteTracks.clear();
    this.remoteMids.clear();
    const drained = this.queue;
    void drained
      .then(() => this.ready)
      .then(
        () =>
          invokeDesktop("native_peer_close", { id: this.id }).catch((failure: unknown) =>
            console.warn("[native-calls] Peer release failed", failure),
          ),
        () => undefined, // an open that failed left nothing to release
      )
      .finally(() => this.channel.close());
  }
}
