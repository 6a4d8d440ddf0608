import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CONNECTION_TIMEOUT, NativePeerClient, type PeerEvent } from "./nativePeer";
import { NativeMediaTrack, createNativeStream } from "./nativeMedia";
import { buildIceServers, createIceServerSource } from "./iceServers";
import { createDirectCallSession } from "./directSession";

// A stand-in for the desktop shell: it records the commands and lets the test
// push the peer's events down its channel.
function installShell(answer: (command: string, args: Record<string, unknown>) => unknown = () => null) {
  const invoked: Array<[string, Record<string, unknown>]> = [];
  let push: (message: unknown) => void = () => undefined;
  window.__PLINTHWICK_SHELL__ = {
    label: "main",
    invoke: async (command, args = {}) => {
      invoked.push([command, args]);
      return answer(command, args);
    },
    listen: async () => () => undefined,
    emit: async () => undefined,
    emitTo: async () => undefined,
    createChannel: (onMessage) => ((push = onMessage), { id: 1, close: () => undefined }),
    shell: async () => undefined,
  };
  return { invoked, push: (event: PeerEvent) => push(event) };
}

describe("native peer client", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    delete window.__PLINTHWICK_SHELL__;
  });

  it("reuses a live remote track, makes a new one for an ended id, and ends the track of a stopped mid", async () => {
    const shell = installShell((command) => (command === "native_peer_stop_slots" ? ["1"] : null));
    const seen: NativeMediaTrack[] = [];
    const client = new NativePeerClient(
      [{ urls: "stun:example.test:3478" }],
      (_event, track) => track && seen.push(track),
    );
    shell.push({ type: "track", track: { id: "p:v", kind: "video" }, mid: "1" });
    shell.push({ type: "track", track: { id: "p:v", kind: "video" }, mid: "1" });
    expect(seen[0]).toBe(seen[1]);
    await client.stopSlots([], ["1"]);
    expect(seen[0].readyState).toBe("ended");
    shell.push({ type: "track", track: { id: "p:v", kind: "video" } });
    expect(seen[2]).not.toBe(seen[0]);
    expect(shell.invoked[0]).toMatchObject([
      "native_peer_open",
      { iceServers: [{ urls: ["stun:example.test:3478"] }] },
    ]);
  });

  it("runs commands one at a time, fails them after close, and releases the peer last", async () => {
    const shell = installShell();
    const client = new NativePeerClient([], () => undefined);
    const first = client.ice({ candidate: "a" });
    client.close();
    await expect(first).rejects.toThrow("native-peer-closed");
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.invoked.map(([command]) => command)).toEqual(["native_peer_open", "native_peer_close"]);
  });

  it("makes every command fail with a failed open's error and never closes that peer", async () => {
    const shell = installShell((command) => {
      if (command === "native_peer_open") throw new Error("no engine");
    });
    const client = new NativePeerClient([], () => undefined);
    await expect(client.local("offer")).rejects.toThrow("no engine");
    client.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.invoked.map(([command]) => command)).toEqual(["native_peer_open"]);
  });

  it("answers a connection wait at once when connected, and times out after 15 s otherwise", async () => {
    const shell = installShell();
    const client = new NativePeerClient([], () => undefined);
    const waiting = client.waitForConnection();
    const outcome = expect(waiting).rejects.toThrow(CONNECTION_TIMEOUT);
    await vi.advanceTimersByTimeAsync(15_000);
    await outcome;
    shell.push({ type: "connection", state: "connected" });
    await expect(client.waitForConnection()).resolves.toBeUndefined();
  });

  it("fails an offer without SDP text, and sends nothing for stopping a remote track", async () => {
    const shell = installShell((command) => (command === "native_peer_sdp" ? { type: "offer", sdp: "" } : null));
    const client = new NativePeerClient([], () => undefined);
    await expect(client.local("offer")).rejects.toThrow("missing-sdp");
    new NativeMediaTrack({ id: "remote", kind: "audio" }, false).stop();
    expect(shell.invoked.some(([command]) => command === "native_media_stop")).toBe(false);
  });
});

describe("direct call session", () => {
  afterEach(() => void delete window.__PLINTHWICK_SHELL__);

  it("answers an offer before handing over the candidates that came early, and the answer does not wait for them", async () => {
    const shell = installShell((command) =>
      command === "native_peer_ice"
        ? new Promise(() => undefined)
        : command === "native_peer_sdp"
          ? { type: "answer", sdp: "answer-sdp" }
          : null,
    );
    const session = createDirectCallSession([]);
    session.attach(createNativeStream([new NativeMediaTrack({ id: "mic", kind: "audio" }, false)]));
    await session.addIceCandidate({ candidate: "early-1" });
    await session.addIceCandidate({ candidate: "early-2" });
    await expect(session.acceptOffer({ type: "offer", sdp: "offer-sdp" })).resolves.toEqual({
      type: "answer",
      sdp: "answer-sdp",
    });
    await vi.waitFor(() => expect(shell.invoked.filter(([command]) => command === "native_peer_ice")).toHaveLength(1));
    expect(shell.invoked.map(([command, args]) => [command, args.operation ?? args.candidate ?? null])).toEqual([
      ["native_peer_open", null],
      ["native_peer_sdp", "remote"],
      ["native_peer_slots", null],
      ["native_peer_sdp", "answer"],
      ["native_peer_bitrate", null],
      ["native_peer_ice", { candidate: "early-1" }],
    ]);
  });
});

describe("ICE servers", () => {
  it.each([
    [{ VITE_WEBRTC_STUN_URL: " stun:s.example.test:3478 " }, [{ urls: "stun:s.example.test:3478" }]],
    [{ WEBRTC_TURN_URL: "turns:t", WEBRTC_TURN_USERNAME: "u", WEBRTC_TURN_CREDENTIAL: "c" }, []],
    [{ WEBRTC_STUN_URL: 42 }, []],
  ])("the build settings %o give %o", (env, servers) => {
    expect(buildIceServers(env)).toEqual(servers);
  });

  it("adds the minted relay to the build's servers and renews it at half its lifetime", async () => {
    vi.useFakeTimers();
    const relay = (n: number) => ({ urls: ["turns:relay.test:443"], username: `u${n}`, credential: "c" });
    let minted = 0;
    const mint = vi.fn(async () => ({ iceServers: [{ urls: ["stun:s.test"] }, relay(++minted)], ttl: 600 }));
    const source = createIceServerSource(mint, [{ urls: ["stun:s.test"] }]);
    expect(source.current()).toEqual([{ urls: ["stun:s.test"] }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(source.current()).toEqual([{ urls: ["stun:s.test"] }, relay(1)]);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(source.current()).toEqual([{ urls: ["stun:s.test"] }, relay(2)]);
    source.stop();
    vi.useRealTimers();
  });
});
