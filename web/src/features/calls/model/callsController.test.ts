import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CallsController, isSettingUp, type CallsBackend } from "./callsController";
import { fakeSession } from "./callTestDoubles";
import { NativeMediaTrack, createNativeStream } from "./nativeMedia";
import { CallSignalling, type CallChannel, type RowChange, type SignallingTransport } from "./signalling";

// The engine and the realtime service are the edges here: a recording session
// and an in-memory transport stand in for them; everything between is real.

const ME = "me";
const BOB = { id: "bob", name: "Bob", avatar: null, email: "bob@example.test" };
const CAROL = { id: "carol", name: "Carol", avatar: null, email: "carol@example.test" };

/** `joined`, when given, holds every call channel's join until it resolves. */
function harness({ joined }: { joined?: Promise<void> } = {}) {
  const sent: Array<{ callId: string; event: string; payload: Record<string, unknown> }> = [];
  const joins: string[] = [];
  const deliver = new Map<string, (message: { event: string; payload: unknown }) => void>();
  let rowChange: (change: RowChange) => void = () => undefined;
  const transport: SignallingTransport = {
    subscribeCalls: async (onChange) => ((rowChange = onChange), () => undefined),
    readCalls: async () => [],
    joinCall: async (callId, onMessage): Promise<CallChannel> => {
      joins.push(callId);
      await joined;
      deliver.set(callId, onMessage);
      return {
        send: async (event, payload) => void sent.push({ callId, event, payload }),
        leave: async () => void deliver.delete(callId),
      };
    },
  };
  let calls = 0;
  const backend = {
    start: vi.fn(async (calleeId: string) => ({
      ok: true as const,
      call: { id: `c${++calls}`, caller_id: ME, callee_id: calleeId, status: "ringing" as const } as never,
    })),
    accept: vi.fn(async () => true),
    reject: vi.fn(async () => undefined),
    end: vi.fn(async (_callId: string, _status: string) => undefined),
    profile: vi.fn(async (id: string) => ({ id, name: id, avatar: null, email: "" })),
    heartbeat: vi.fn(async () => undefined),
  } satisfies CallsBackend;
  const sessions: ReturnType<typeof fakeSession>[] = [];
  const notices: string[] = [];
  let track = 0;
  const capture = vi.fn(async (request: { audio: boolean; video: boolean | object }) =>
    createNativeStream([new NativeMediaTrack({ id: `t${++track}`, kind: request.audio ? "audio" : "video" }, false)]),
  );
  const controller = new CallsController({
    userId: ME,
    signalling: new CallSignalling(ME, transport),
    backend,
    createSession: () => {
      const session = fakeSession();
      sessions.push(session);
      return session;
    },
    capture,
    notice: (key) => void notices.push(key),
  });
  const message = (callId: string, event: string, extra: Record<string, unknown> = {}, sender = "bob") =>
    deliver.get(callId)?.({ event, payload: { sender_id: sender, call_id: callId, ...extra } });
  const row = (
    eventType: RowChange["eventType"],
    status: string,
    previousStatus: string | null,
    caller = "bob",
    callee = ME,
    id = "in1",
  ) => rowChange({ eventType, row: { id, caller_id: caller, callee_id: callee, status }, previousStatus });
  return { controller, backend, sessions, notices, sent, joins, deliver, message, row, capture };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe("calls controller", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("a caller sends the offer once accepted, applies the answer and early candidates in order", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "calling", role: "caller", callId: "c1" });
    h.message("c1", "ice_candidate", { candidate: { candidate: "early" } });
    h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
    await settle();
    h.message("c1", "webrtc_answer", { sdp: { type: "answer", sdp: "answer" } });
    h.message("c1", "ice_candidate", { candidate: { candidate: "late" } });
    await settle();
    expect(h.sent.map((s) => s.event)).toContain("webrtc_offer");
    expect(h.sessions[0].log).toEqual(["ice:early", "offer", "acceptAnswer", "ice:late"]);
    h.sessions[0].connection("connected");
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "connected", connection: "connected" });
    expect(h.sent.at(-1)).toMatchObject({ event: "mic_state", payload: { enabled: true } });
  });

  it("a caller accepted before its channel has joined still sends the offer once it has", async () => {
    let join = () => undefined as void;
    const h = harness({ joined: new Promise<void>((resolve) => (join = resolve)) });
    await settle();
    const starting = h.controller.start(BOB, true, { video: false });
    await settle();
    h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
    await settle();
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "connecting", callId: "c1" });
    join();
    await starting;
    await settle();
    expect(h.sent.map((s) => s.event)).toContain("webrtc_offer");
    expect(h.sessions[0].log).toEqual(["offer"]);
  });

  it("a callee keeps candidates that come before its session and applies them after the offer", async () => {
    const h = harness();
    await settle();
    h.row("INSERT", "ringing", null);
    await settle();
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "ringing", role: "callee", peer: { id: "bob" } });
    const accepting = h.controller.accept();
    await settle();
    h.message("in1", "ice_candidate", { candidate: { candidate: "early" } });
    await accepting;
    h.message("in1", "webrtc_offer", { sdp: { type: "offer", sdp: "offer" } });
    await settle();
    expect(h.backend.accept).toHaveBeenCalledWith("in1");
    expect(h.sessions[0].log).toEqual(["ice:early", "acceptOffer"]);
    expect(h.sent.find((s) => s.event === "webrtc_answer")).toBeDefined();
  });

  it("a ringing call's channel and peer are readied at once, and the answer readies the microphone while the backend hears it", async () => {
    const h = harness();
    await settle();
    h.row("INSERT", "ringing", null);
    await settle();
    expect(h.joins).toEqual(["in1"]);
    expect(h.sessions).toHaveLength(1);
    expect(h.capture).not.toHaveBeenCalled();
    let answered!: (accepted: boolean) => void;
    h.backend.accept.mockImplementationOnce(() => new Promise((resolve) => (answered = resolve)));
    const accepting = h.controller.accept();
    await settle();
    expect(h.capture).toHaveBeenCalledWith({ audio: true, video: false });
    expect(h.sessions).toHaveLength(1);
    expect(h.controller.getSnapshot().phase).toBe("ringing");
    answered(true);
    await accepting;
    expect(h.joins).toEqual(["in1"]);
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "connecting", role: "callee" });
    h.message("in1", "webrtc_offer", { sdp: { type: "offer", sdp: "offer" } });
    await settle();
    expect(h.sessions[0].log).toEqual(["acceptOffer"]);
    expect(h.sent.map((s) => s.event)).toEqual(["webrtc_answer"]);
  });

  it.each([
    ["times out", () => vi.advanceTimersByTimeAsync(45_000)],
    ["is rejected here", (h: ReturnType<typeof harness>) => h.controller.reject()],
    ["is given up by the caller", (h: ReturnType<typeof harness>) => void h.row("UPDATE", "ended", "ringing")],
    ["goes with the page's user", (h: ReturnType<typeof harness>) => h.controller.dispose()],
  ])("the peer readied for a ringing call is closed unused when the call %s", async (_name, end) => {
    const h = harness();
    await settle();
    h.row("INSERT", "ringing", null);
    await settle();
    await end(h);
    await settle();
    expect(h.sessions).toHaveLength(1);
    expect(h.sessions[0].log).toEqual(["close"]);
    expect(h.capture).not.toHaveBeenCalled();
  });

  it("an answer the backend refuses closes the session readied for it and lets the media go", async () => {
    const h = harness();
    await settle();
    h.row("INSERT", "ringing", null);
    await settle();
    h.backend.accept.mockResolvedValueOnce(false);
    await h.controller.accept();
    await settle();
    expect(h.sessions[0].log).toEqual(["close"]);
    expect(h.notices).toEqual(["users.videoCallFailed"]);
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "idle", localStream: null });
    expect(h.deliver.has("in1")).toBe(false);
  });

  it.each([
    ["given up by the caller", "missed", "users.videoCallTimeout"],
    ["ended", "ended", "users.videoCallEnded"],
  ])("a ringing call %s ends as its row says, whatever the channel said first", async (_label, status, notice) => {
    const h = harness();
    await settle();
    h.row("INSERT", "ringing", null);
    await settle();
    h.message("in1", "call_end");
    await settle();
    expect(h.controller.getSnapshot().phase).toBe("ringing");
    h.row("UPDATE", status, "ringing");
    await settle();
    expect(h.notices).toEqual([notice]);
    expect(h.controller.getCalls()).toEqual([]);
    expect(h.deliver.has("in1")).toBe(false);
  });

  it("ignores offers, candidates and mic states from anyone but the peer", async () => {
    const h = harness();
    await settle();
    h.row("INSERT", "ringing", null);
    await settle();
    await h.controller.accept();
    h.message("in1", "webrtc_offer", { sdp: { type: "offer", sdp: "x" } }, "mallory");
    h.message("in1", "mic_state", { enabled: false }, "mallory");
    await settle();
    expect(h.sessions[0].log).toEqual([]);
    expect(h.controller.getSnapshot().peerMicEnabled).toBe(true);
  });

  it.each([
    ["reconnects within the grace", 9_000, true, "connected", []],
    ["stays disconnected for the grace", 10_000, false, undefined, ["failed"]],
  ])("a call that %s", async (_label, wait, reconnect, phase, ends) => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
    await settle();
    h.sessions[0].connection("connected");
    h.sessions[0].connection("disconnected");
    expect(h.controller.getSnapshot()).toMatchObject({ unstable: true });
    await vi.advanceTimersByTimeAsync(wait - 1);
    if (reconnect) h.sessions[0].connection("connected");
    await vi.advanceTimersByTimeAsync(1);
    expect(h.controller.getCalls()[0]?.phase).toBe(phase);
    expect(h.backend.end.mock.calls.map(([, status]) => status)).toEqual(ends);
    if (!reconnect) expect(h.notices).toContain("users.videoCallConnectionFailed");
  });

  it.each([
    ["while calling", "missed", false, []],
    ["once connected", "ended", true, ["users.videoCallEnded"]],
  ])("hanging up %s records %s", async (_label, status, connect, notices) => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    if (connect) {
      h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
      await settle();
      h.sessions[0].connection("connected");
    }
    await h.controller.end();
    expect(h.sent.at(-1)).toMatchObject({ event: "call_end", callId: "c1" });
    expect(h.backend.end).toHaveBeenCalledWith("c1", status);
    expect(h.notices).toEqual(notices);
    expect(h.controller.getSnapshot().phase).toBe("idle");
    expect(h.controller.getSnapshot().localStream).toBeNull();
  });

  it("a new call while ringing someone hangs the first one up as missed", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    await h.controller.start(CAROL, true, { video: false });
    expect(h.backend.end).toHaveBeenCalledWith("c1", "missed");
    expect(h.controller.getCalls().map((call) => call.peer?.id)).toEqual(["carol"]);
  });

  it("a start overtaken by a newer action gives up and records its call as missed", async () => {
    const h = harness();
    await settle();
    let release!: () => void;
    h.backend.start.mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          release = () =>
            resolve({ ok: true, call: { id: "stale", caller_id: ME, callee_id: "bob", status: "ringing" } as never });
        }),
    );
    const first = h.controller.start(BOB, true, { video: false });
    await settle();
    await h.controller.end();
    release();
    await first;
    expect(h.backend.end).toHaveBeenCalledWith("stale", "missed");
    expect(h.controller.getCalls()).toEqual([]);
  });

  it("a second incoming call during a call rings, and accepting it hangs the first one up", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
    await settle();
    h.sessions[0].connection("connected");
    h.row("INSERT", "ringing", null, "carol");
    await settle();
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "ringing", peer: { id: "carol" } });
    await h.controller.accept();
    expect(h.backend.end).toHaveBeenCalledWith("c1", "ended");
    expect(h.sent).toContainEqual(expect.objectContaining({ event: "call_end", callId: "c1" }));
    expect(h.controller.getCalls().map((call) => [call.peer?.id, call.phase])).toEqual([["carol", "connecting"]]);
  });

  it("times an unanswered call out after 45 s on both sides", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    h.row("INSERT", "ringing", null, "carol");
    await settle();
    expect(h.controller.getCalls()).toHaveLength(2);
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "ringing", peer: { id: "carol" } });
    await vi.advanceTimersByTimeAsync(45_000);
    expect(h.controller.getCalls()).toEqual([]);
    expect(h.backend.end.mock.calls).toEqual([
      ["c1", "missed"],
      ["in1", "missed"],
    ]);
    expect(h.notices).toEqual(["users.videoCallTimeout", "users.videoCallTimeout"]);
  });

  it.each([
    ["busy", "users.videoCallBusy"],
    ["offline", "users.videoCallOffline"],
    ["not_member", "users.videoCallFailed"],
  ])("a start refused with %s shows %s", async (code, notice) => {
    const h = harness();
    await settle();
    h.backend.start.mockResolvedValueOnce({ ok: false, code } as never);
    await h.controller.start(BOB, true);
    expect(h.notices).toEqual([notice]);
    expect(h.sessions[0].log).toEqual(["close"]);
    expect(h.controller.getSnapshot().localStream).toBeNull();
  });

  it("the peer's end shows the notice of the row's status", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    h.row("UPDATE", "rejected", "ringing", ME, "bob", "c1");
    await settle();
    expect(h.notices).toEqual(["users.videoCallRejected"]);
    expect(h.controller.getCalls()).toEqual([]);
  });

  it("an unplugged microphone switches the mic off; switching it on captures again", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    const [mic] = h.controller.getSnapshot().localStream!.getAudioTracks();
    mic.end();
    expect(h.notices).toEqual(["users.videoCallMicMissing"]);
    expect(h.controller.getSnapshot().micEnabled).toBe(false);
    await h.controller.setMic(true);
    expect(h.capture).toHaveBeenLastCalledWith({ audio: true, video: false });
    expect(h.controller.getSnapshot()).toMatchObject({ micEnabled: true });
    expect(h.controller.getSnapshot().localStream!.getAudioTracks()[0].readyState).toBe("live");
  });

  it("sends heartbeats every 30 s while a call is open", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
    await settle();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(h.backend.heartbeat).toHaveBeenCalledWith(["c1"], null, null);
  });

  it("tells the peer again at each heartbeat that the screen is shared, should the first word be lost", async () => {
    const h = harness();
    await settle();
    await h.controller.start(BOB, true, { video: false });
    h.row("UPDATE", "active", "ringing", ME, "bob", "c1");
    await settle();
    const screen = createNativeStream([new NativeMediaTrack({ id: "screen-1", kind: "video" }, false)]);
    await h.controller.setScreenShare(true, async () => screen);
    const shares = () => h.sent.filter((s) => s.event === "screen_share").map((s) => s.payload.sharing);
    const told = shares().length;
    expect(told).toBeGreaterThan(0);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shares().slice(told)).toEqual([true]);
    await h.controller.setScreenShare(false, async () => screen);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shares().slice(told)).toEqual([true, false]);
  });
});

describe("a call's set-up", () => {
  it.each([
    ["calling", "new", true],
    ["ringing", "new", true],
    ["connecting", "connecting", true],
    ["connected", "disconnected", true],
    ["connected", "connected", false],
    ["ending", "connected", false],
    ["idle", "new", false],
  ] as const)("a call %s with its connection %s is being set up: %s", (phase, connection, expected) => {
    expect(isSettingUp({ phase, connection })).toBe(expected);
  });
});
