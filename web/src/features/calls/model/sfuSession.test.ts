import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createNativeStream, NativeMediaTrack } from "./nativeMedia";
import type { PeerEvent, Sdp } from "./nativePeer";
import type { PullReply, SfuApi } from "./sfuApi";
import { SfuSession, sdpMediaLines, type SfuPeer, type SfuPeerFactory } from "./sfuSession";
import { MemberSubscription, type SubscriptionStatus } from "./memberSubscription";

type Emit = (event: PeerEvent, track?: NativeMediaTrack) => void;

// Two peers as the engine drives them: the first made sends, the second receives.
function peers() {
  const made: Array<{ peer: SfuPeer; emit: Emit; calls: string[] }> = [];
  const factory: SfuPeerFactory = (_ice, onEvent) => {
    const calls: string[] = [];
    const mids: Record<string, string> = {};
    const peer: SfuPeer = {
      connectionState: "connected",
      slots: async (list) => list.forEach(({ slot }) => (mids[slot] ??= String(Object.keys(mids).length))),
      local: async (operation) => {
        calls.push(`local:${operation}`);
        const lines = Object.entries(mids).map(
          ([slot, mid]) => `m=${slot === "audio" ? "audio" : "video"} 9\r\na=mid:${mid}`,
        );
        return { type: operation, sdp: ["v=0", ...lines].join("\r\n") };
      },
      remote: async (sdp) => calls.push(`remote:${sdp.type}`),
      replace: async (slot) => calls.push(`replace:${slot}`),
      bitrate: async (slot, bps) => calls.push(`bitrate:${slot}:${bps}`),
      // the engine names no mid before the answer: they come from the offer
      mids: async () => ({}),
      stopSlots: async (_slots, stopped = []) => (calls.push(`stop:${stopped.join(",")}`), [...stopped]),
      waitForOutbound: async () => undefined,
      waitForConnection: async () => undefined,
      close: () => calls.push("close"),
    };
    made.push({ peer, emit: onEvent, calls });
    return peer;
  };
  return { factory, made };
}

function api(
  pull: (tracks: { userId: string; trackName: string }[]) => PullReply = () => ({ offer: null, tracks: [] }),
) {
  const sent: Array<[string, unknown]> = [];
  const answer: Sdp = { type: "answer", sdp: "v=0 sfu" };
  const sfu: SfuApi = {
    session: async () => (sent.push(["session", null]), { sessionId: "s1" }),
    push: async (_room, _offer, tracks) => (sent.push(["push", tracks]), { answer }),
    pull: async (_room, tracks) => (sent.push(["pull", tracks]), pull(tracks)),
    renegotiate: async (_room, sdp) => void sent.push(["renegotiate", sdp.type]),
    close: async (_room, mids, offer) => (sent.push(["close", mids]), { answer: offer ? answer : null, offer: null }),
    leave: async () => void sent.push(["leave", null]),
  };
  return { sfu, sent };
}

const track = (id: string, kind: "audio" | "video") => new NativeMediaTrack({ id, kind }, false);

describe("SFU session", () => {
  beforeEach(() => {
    window.__PLINTHWICK_SHELL__ = {
      label: "main",
      invoke: async () => null,
      listen: async () => () => undefined,
      emit: async () => undefined,
      emitTo: async () => undefined,
      createChannel: () => ({ id: 1, close: () => undefined }),
      shell: async () => undefined,
    };
  });
  afterEach(() => void delete window.__PLINTHWICK_SHELL__);

  it("publishes microphone and camera once under the person's track names, then caps the camera", async () => {
    const { factory, made } = peers();
    const { sfu, sent } = api();
    const session = new SfuSession("room", "u1", sfu, [], factory);
    const stream = createNativeStream([track("a", "audio"), track("v", "video")]);
    await Promise.all([session.publish(stream), session.publish(stream)]);
    expect(sent.filter(([action]) => action === "push")).toEqual([
      [
        "push",
        [
          { mid: "0", trackName: "u1-audio", kind: "audio" },
          { mid: "1", trackName: "u1-video", kind: "video" },
        ],
      ],
    ]);
    expect(made[0].calls).toEqual(["local:offer", "remote:answer", "bitrate:video:250000"]);

    const viewer = new SfuSession("room", "u2", api().sfu, [], peers().factory);
    await expect(viewer.subscribe("u1", ["u1-audio"])).rejects.toThrow("sfu-not-published");
  });

  it.each([
    ["every track arrives", [{ mid: "0" }, { mid: "1" }], true],
    ["the person's media is not up yet", [{ errorCode: "peer_unavailable" }, { errorCode: "peer_unavailable" }], false],
    ["one track is refused", [{ mid: "0" }, { errorCode: "track_not_found" }], "sfu-missing-tracks:track_not_found"],
  ])("answers a subscription when %s", async (_case, answers, expected) => {
    const { factory } = peers();
    const { sfu } = api((tracks) => ({
      offer: answers.some((answer) => "mid" in answer) ? { type: "offer", sdp: "v=0 offer" } : null,
      tracks: tracks.map((wanted, index) => ({ ...wanted, ...answers[index] })),
    }));
    const session = new SfuSession("room", "u2", sfu, [], factory);
    await session.publish(createNativeStream([track("a2", "audio")]));
    const subscribed = session.subscribe("u1", ["u1-audio", "u1-video"]);
    if (typeof expected === "string") await expect(subscribed).rejects.toThrow(expected);
    else expect(await subscribed).toBe(expected);
  });

  it("puts received tracks into the person's camera or screen stream, and ignores them after a drop", async () => {
    const { factory, made } = peers();
    const { sfu, sent } = api((tracks) => ({
      offer: { type: "offer", sdp: "v=0 offer" },
      tracks: tracks.map((wanted, index) => ({ ...wanted, mid: String(index) })),
    }));
    const session = new SfuSession("room", "u2", sfu, [], factory);
    const seen: string[] = [];
    session.onRemoteStream((userId, stream) => seen.push(`${userId}:${stream.getTracks().length}`));
    await session.publish(createNativeStream([track("a3", "audio")]));
    expect(await session.subscribe("u1", ["u1-audio", "u1-screen"])).toBe(true);
    const receiver = made[1];
    expect(receiver.calls).toEqual(["remote:offer", "local:answer"]);
    expect(sent.at(-1)).toEqual(["renegotiate", "answer"]);

    receiver.emit({ type: "track", track: { id: "r-a", kind: "audio" }, mid: "0" }, track("r-a", "audio"));
    receiver.emit({ type: "track", track: { id: "r-s", kind: "video" }, mid: "1" }, track("r-s", "video"));
    expect(
      session
        .streamFor("u1")
        ?.getTracks()
        .map((held) => held.id),
    ).toEqual(["r-a"]);
    expect(
      session
        .screenFor("u1")
        ?.getTracks()
        .map((held) => held.id),
    ).toEqual(["r-s"]);

    // Asking for less closes the line no longer wanted.
    expect(await session.subscribe("u1", ["u1-audio"])).toBe(true);
    expect(session.screenFor("u1")).toBeNull();
    expect(sent.filter(([action]) => action === "close")).toEqual([["close", ["1"]]]);

    await session.drop("u1");
    receiver.emit({ type: "track", track: { id: "late", kind: "audio" }, mid: "0" }, track("late", "audio"));
    expect(session.streamFor("u1")).toBeNull();
    expect(seen).toEqual(["u1:1", "u1:1", "u1:1"]);

    session.close();
    await expect(session.subscribe("u1", ["u1-audio"])).rejects.toThrow("sfu-closed");
    expect(sent.at(-1)).toEqual(["leave", null]);
  });
});

describe("SDP media lines", () => {
  it("lists each media line's kind and mid in order", () => {
    const sdp =
      "v=0\r\nm=audio 9 UDP\r\na=mid:0\r\nm=video 9 UDP\r\na=sendonly\r\na=mid:1\r\nm=video 9\na=mid:video3\n";
    expect(sdpMediaLines(sdp)).toEqual([
      { kind: "audio", mid: "0" },
      { kind: "video", mid: "1" },
      { kind: "video", mid: "video3" },
    ]);
  });
});

describe("member subscription", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  function member(answers: Array<boolean | Error>) {
    const statuses: SubscriptionStatus[] = [];
    const log = { subscribed: 0, dropped: 0, failed: 0 };
    const subscription = new MemberSubscription({
      subscribe: async () => {
        const answer = answers[Math.min(log.subscribed++, answers.length - 1)];
        if (answer instanceof Error) throw answer;
        return answer;
      },
      drop: async () => void log.dropped++,
      onStatus: (status) => statuses.push(status),
      onFailed: () => void log.failed++,
    });
    return { subscription, statuses, log };
  }
  const wanted = { sessionId: "s1", trackNames: ["u1-audio"], sourceMids: { "u1-audio": "0" } };

  it("retries after 1, 2 and 4 seconds, then fails once with a notice", async () => {
    const { subscription, statuses, log } = member([...Array(4).fill(new Error("sfu-missing-tracks:x")), true]);
    subscription.sync(wanted);
    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 3_999);
    expect([log.subscribed, log.failed]).toEqual([3, 0]);
    await vi.advanceTimersByTimeAsync(1);
    expect([log.subscribed, log.failed]).toEqual([4, 1]);
    expect(statuses).toEqual(["connecting", "failed"]);

    subscription.sync(wanted); // the next roster refresh tries again
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses.at(-1)).toBe("connected");
  });

  it("stays connecting without a notice while the media is not up, asking every 4 seconds until it comes", async () => {
    // Nothing but asking again tells when a member's media reached the SFU: no refresh comes meanwhile.
    const { subscription, statuses, log } = member([...Array(8).fill(false), true]);
    subscription.sync(wanted);
    await vi.advanceTimersByTimeAsync(1_000 + 2_000 + 4_000);
    expect([log.subscribed, log.failed, subscription.status]).toEqual([4, 0, "connecting"]);
    subscription.sync(wanted); // a refresh naming the same tracks neither resets nor doubles the asking
    await vi.advanceTimersByTimeAsync(4 * 4_000);
    expect([log.subscribed, log.failed, subscription.status]).toEqual([8, 0, "connecting"]);
    await vi.advanceTimersByTimeAsync(4_000);
    expect([log.subscribed, log.failed]).toEqual([9, 0]);
    expect(statuses).toEqual(["connecting", "connected"]);
  });

  it("runs once for the same wanted state and drops the old tracks when it changes", async () => {
    const { subscription, log } = member([true]);
    subscription.sync(wanted);
    await vi.advanceTimersByTimeAsync(0);
    subscription.sync({ ...wanted, trackNames: [...wanted.trackNames] });
    await vi.advanceTimersByTimeAsync(0);
    expect([log.subscribed, log.dropped]).toEqual([1, 0]);
    subscription.sync({ ...wanted, sourceMids: { "u1-audio": "3" } });
    await vi.advanceTimersByTimeAsync(0);
    expect([log.subscribed, log.dropped]).toEqual([2, 1]);
    subscription.sync({ sessionId: null, trackNames: [], sourceMids: {} });
    await vi.advanceTimersByTimeAsync(0);
    expect([log.subscribed, subscription.status]).toEqual([2, "idle"]);
  });
});
