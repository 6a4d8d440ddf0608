import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createRoomChatMesh, type DataChannelLike, type PeerLike, type RoomChatMesh } from "./mesh";
import type { WireMessage } from "./wire";

// An in-memory network of peers: an offer names its peer, the answer links the two and opens their channels.
class FakeChannel implements DataChannelLike {
  readyState = "connecting";
  bufferedAmount = 0;
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  other: FakeChannel | null = null;
  constructor(readonly label: string) {}
  send(text: string) {
    if (this.readyState !== "open") throw new Error("not open");
    this.other?.onmessage?.({ data: text });
  }
  open() {
    this.readyState = "open";
    this.onopen?.();
  }
  close() {
    if (this.readyState === "closed") return;
    this.readyState = "closed";
    this.onclose?.();
    this.other?.close();
  }
}

const peers = new Map<string, FakePeer>();
class FakePeer implements PeerLike {
  static count = 0;
  readonly id = `peer-${++FakePeer.count}`;
  connectionState = "new";
  signalingState = "stable";
  localDescription: { type: string; sdp?: string } | null = null;
  remoteDescription: { type: string; sdp?: string } | null = null;
  onicecandidate: ((event: { candidate: unknown }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  ondatachannel: ((event: { channel: DataChannelLike }) => void) | null = null;
  channel: FakeChannel | null = null;
  candidates: unknown[] = [];
  constructor() {
    peers.set(this.id, this);
  }
  createDataChannel(label: string) {
    this.channel = new FakeChannel(label);
    return this.channel;
  }
  async createOffer() {
    return { type: "offer", sdp: `offer:${this.id}` };
  }
  async createAnswer() {
    return { type: "answer", sdp: `answer:${this.id}` };
  }
  async setLocalDescription(description: { type: string; sdp?: string }) {
    this.localDescription = description;
    this.signalingState = description.type === "offer" ? "have-local-offer" : "stable";
    this.onicecandidate?.({ candidate: { candidate: `host ${this.id}` } });
  }
  async setRemoteDescription(description: { type: string; sdp?: string }) {
    this.remoteDescription = description;
    this.signalingState = description.type === "offer" ? "have-remote-offer" : "stable";
    if (description.type !== "answer") return;
    const answerer = peers.get(description.sdp!.slice("answer:".length))!;
    const mine = this.channel!;
    const theirs = new FakeChannel(mine.label);
    mine.other = theirs;
    theirs.other = mine;
    answerer.ondatachannel?.({ channel: theirs });
    for (const peer of [this, answerer]) {
      peer.connectionState = "connected";
      peer.onconnectionstatechange?.();
    }
    mine.open();
    theirs.open();
  }
  async addIceCandidate(candidate: unknown) {
    this.candidates.push(candidate);
  }
  close() {
    this.connectionState = "closed";
    this.channel?.close();
  }
}

type Node = { mesh: RoomChatMesh; received: string[]; typing: string[] };

function network() {
  const nodes = new Map<string, Node>();
  const signals: Array<{ from: string; payload: Record<string, unknown> }> = [];
  const add = (userId: string, sessionId = `${userId}-session`) => {
    const node: Node = {
      received: [],
      typing: [],
      mesh: createRoomChatMesh({
        userId,
        roomId: "room",
        sessionId,
        createPeer: () => new FakePeer(),
        signal: async (payload) => {
          signals.push({ from: userId, payload });
          // The backend stamps the sender; the signal reaches everyone on the account.
          queueMicrotask(() => {
            for (const other of nodes.values()) other.mesh.signal({ ...payload, from: userId });
          });
          return true;
        },
        receive: (sender, message) => node.received.push(`${sender}:${message.text}`),
        typing: (sender, active) => node.typing.push(`${sender}:${active}`),
        agentMessage: () => undefined,
        changed: () => undefined,
      }),
    };
    nodes.set(userId, node);
    return node;
  };
  return { add, signals };
}

const settle = () => vi.advanceTimersByTimeAsync(10);
const message = (text: string): WireMessage => ({ type: "message", id: crypto.randomUUID(), text });

beforeEach(() => {
  vi.useFakeTimers();
  peers.clear();
});
afterEach(() => vi.useRealTimers());

describe("room chat mesh", () => {
  it.each([
    ["the smaller id first", ["a", "b"]],
    ["the larger id first", ["b", "a"]],
  ])("pairs two users with one channel, %s", async (_label, order) => {
    const net = network();
    const a = net.add("a");
    const b = net.add("b");
    const byId = { a, b } as Record<string, Node>;
    const [first, second] = order;
    byId[first].mesh.update([{ id: `${second}-session`, userId: second }]);
    await settle();
    byId[second].mesh.update([{ id: `${first}-session`, userId: first }]);
    await settle();

    expect(a.mesh.connected()).toEqual(["b"]);
    expect(b.mesh.connected()).toEqual(["a"]);
    expect(net.signals.filter((signal) => (signal.payload.sdp as { type?: string })?.type === "offer")).toHaveLength(
      order[0] === "a" ? 2 : 1,
    );
    expect(
      net.signals.filter((signal) => (signal.payload.sdp as { type?: string })?.type === "offer").map((s) => s.from),
    ).not.toContain("b");
    expect(a.mesh.send(message("ciao"))).toEqual(["b"]);
    expect(b.received).toEqual(["a:ciao"]);
    expect(b.typing).toContain("a:false");
  });

  it("lets the larger id's chat-connect make the smaller offer", async () => {
    const net = network();
    const a = net.add("a");
    const b = net.add("b");
    a.mesh.update(["b"]);
    b.mesh.update(["a"]);
    await settle();
    const connect = net.signals.find((signal) => signal.payload.type === "chat-connect");
    expect(connect?.from).toBe("b");
    expect(b.mesh.send(message("eccomi"))).toEqual(["a"]);
  });

  it("ignores signals for another room, user or session, and from people who are no target", async () => {
    const net = network();
    const a = net.add("a");
    a.mesh.update(["b"]);
    await settle();
    const before = peers.size;
    for (const payload of [
      { roomId: "other", to: "a", from: "b", token: "t", type: "chat-connect" },
      { roomId: "room", to: "z", from: "b", token: "t", type: "chat-connect" },
      { roomId: "room", to: "a", from: "b", token: "t", toSession: "elsewhere", type: "chat-connect" },
      { roomId: "room", to: "a", from: "c", token: "t", type: "chat-connect" },
      { roomId: "room", to: "a", from: "b", token: "x".repeat(101), type: "chat-connect" },
    ])
      a.mesh.signal(payload);
    await settle();
    expect(peers.size).toBe(before);
  });

  it("drops frames over the limits and closes connections of people who left", async () => {
    const net = network();
    const a = net.add("a");
    const b = net.add("b");
    a.mesh.update(["b"]);
    b.mesh.update(["a"]);
    await settle();
    const channel = [...peers.values()].find((peer) => peer.channel)!.channel!;
    const frames = [
      JSON.stringify({ type: "message", id: "1", text: "x".repeat(1001) }),
      JSON.stringify({ type: "message", id: "x".repeat(101), text: "ciao" }),
      JSON.stringify({ type: "message", id: "2", text: "ciao", pad: "x".repeat(8001) }),
      JSON.stringify({ type: "message", id: "3", text: "   " }),
      JSON.stringify({ type: "message", id: "4", text: "ciao", reaction: "unknown" }),
      "not json",
    ];
    for (const frame of frames) channel.send(frame);
    expect(b.received).toEqual([]);

    a.mesh.update([]);
    expect(a.mesh.connected()).toEqual([]);
    expect(b.mesh.connected()).toEqual([]);
    expect(b.typing).toContain("a:false");
  });

  it("connects once per presence session of a person with two app windows", async () => {
    const net = network();
    const a = net.add("a");
    const b1 = net.add("b", "b-one");
    a.mesh.update([
      { id: "b-one", userId: "b" },
      { id: "b-two", userId: "b" },
    ]);
    b1.mesh.update([{ id: "a-session", userId: "a" }]);
    await settle();
    expect(a.mesh.connected()).toEqual(["b"]);
    // The second session never answered: its offer is closed once it is 20 s old.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(a.mesh.send(message("ancora"))).toEqual(["b"]);
  });
});
