// A data-only native peer of the desktop engine behind the shape of a browser
// peer connection, so the room chat mesh drives both the same way.
import { NativePeerClient, type IceConfig, type PeerEvent } from "@/features/calls";
import { CHAT_LABEL, type DataChannelLike, type PeerLike, type SessionDescription } from "./mesh";

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

class NativeChatChannel implements DataChannelLike {
  readonly label = CHAT_LABEL;
  readyState = "connecting";
  bufferedAmount = 0;
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;

  constructor(private readonly owner: NativeDataPeer) {}

  send(text: string): void {
    if (this.readyState !== "open") throw new Error("channel-not-open");
    const bytes = utf8Bytes(text);
    this.bufferedAmount += bytes;
    this.owner.client
      .run("native_peer_data", { operation: "send", text })
      .then(
        () => undefined,
        () => this.owner.fail(),
      )
      .finally(() => (this.bufferedAmount = Math.max(0, this.bufferedAmount - bytes)));
  }

  setState(state: string): void {
    if (state === this.readyState) return;
    this.readyState = state;
    if (state === "open") this.onopen?.();
    else if (state === "closed") this.onclose?.();
  }

  close(): void {
    this.setState("closed");
  }
}

export class NativeDataPeer implements PeerLike {
  readonly client: NativePeerClient;
  connectionState = "new";
  signalingState = "stable";
  localDescription: SessionDescription | null = null;
  remoteDescription: SessionDescription | null = null;
  onicecandidate: ((event: { candidate: unknown }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  ondatachannel: ((event: { channel: DataChannelLike }) => void) | null = null;
  private channel: NativeChatChannel | null = null;

  constructor(iceServers: readonly IceConfig[]) {
    this.client = new NativePeerClient(iceServers, (event) => this.handle(event), { dataOnly: true });
  }

  private handle(event: PeerEvent): void {
    if (event.type === "ice") this.onicecandidate?.({ candidate: event.candidate });
    else if (event.type === "connection") {
      this.connectionState = event.state;
      this.onconnectionstatechange?.();
    } else if (event.type === "dataState") {
      if (!this.channel) {
        this.channel = new NativeChatChannel(this);
        this.ondatachannel?.({ channel: this.channel });
      }
      this.channel.setState(event.state);
    } else if (event.type === "dataMessage") this.channel?.onmessage?.({ data: event.text });
  }

  fail(): void {
    this.connectionState = "failed";
    this.onconnectionstatechange?.();
  }

  createDataChannel(): DataChannelLike {
    this.channel ??= new NativeChatChannel(this);
    void this.client.run("native_peer_data", { operation: "open", text: null }).catch(() => this.fail());
    return this.channel;
  }

  async createOffer(): Promise<SessionDescription> {
    return this.client.local("offer", false);
  }

  async createAnswer(): Promise<SessionDescription> {
    return this.client.local("answer", false);
  }

  async setLocalDescription(description: SessionDescription): Promise<void> {
    this.localDescription = description;
    this.signalingState = description.type === "offer" ? "have-local-offer" : "stable";
  }

  async setRemoteDescription(description: SessionDescription): Promise<void> {
    await this.client.remote({ type: description.type === "answer" ? "answer" : "offer", sdp: description.sdp ?? "" });
    this.remoteDescription = description;
    this.signalingState = description.type === "offer" ? "have-remote-offer" : "stable";
  }

  async addIceCandidate(candidate: unknown): Promise<void> {
    await this.client.ice(candidate as Parameters<NativePeerClient["ice"]>[0]);
  }

  close(): void {
    this.channel?.close();
    this.connectionState = "closed";
    this.client.close();
  }
}
