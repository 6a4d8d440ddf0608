import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CallsController, type CallsBackend } from "./callsController";
import { fakeSession } from "./callTestDoubles";
import type { GroupCallsBackend, GroupRoomRecord, ParticipantRow, RoomResult } from "./groupBackend";
import { NativeMediaTrack, createNativeStream } from "./nativeMedia";
import { CallSignalling, type CallChannel, type RowChange, type SignallingTransport } from "./signalling";
import type { SfuApi } from "./sfuApi";
import { SfuSession, type SfuPeer } from "./sfuSession";

// The engine, the SFU function and the backend are the edges: in-memory
// stand-ins for them; the controller, group rooms and SFU sessions are real.

const ME = "me";
const BOB = { id: "bob", name: "Bob", avatar: null, email: "" };

function sfuPeer(): SfuPeer {
  return {
    connectionState: "connected",
    slots: async () => undefined,
    local: async (operation) => ({ type: operation, sdp: "x" }),
    remote: async () => undefined,
    replace: async () => undefined,
    bitrate: async () => undefined,
    mids: async () => ({ audio: "0", video: "1" }),
    stopSlots: async () => [],
    waitForOutbound: async () => undefined,
    waitForConnection: async () => undefined,
    close: () => undefined,
  };
}

// A backend holding rooms in memory and announcing every row it writes.
function groupBackend() {
  const rows = new Map<string, Map<string, ParticipantRow>>();
  const rooms = new Map<string, GroupRoomRecord>();
  let announce: (row: ParticipantRow) => void = () => undefined;
  let missed: () => void = () => undefined;
  let count = 0;
  // A row written unannounced is one changed while the page's socket was away.
  const write = (roomId: string, userId: string, change: Partial<ParticipantRow>, announced = true) => {
    const room = rows.get(roomId) ?? new Map<string, ParticipantRow>();
    rows.set(roomId, room);
    const row: ParticipantRow = {
      roomId,
      userId,
      status: "invited",
      invitedBy: ME,
      autoJoin: false,
      sfuSessionId: null,
      tracks: [],
      presenting: false,
      micEnabled: true,
      ...room.get(userId),
      ...change,
    };
    room.set(userId, row);
    if (announced) announce(row);
  };
  const seats = (roomId: string) =>
    [...(rows.get(roomId)?.values() ?? [])].filter((row) => row.status === "invited" || row.status === "joined");
  const backend = {
    create: vi.fn(async (userIds: string[], fromCallId: string | null): Promise<RoomResult> => {
      const room: GroupRoomRecord = { id: `r${++count}`, zoneKey: null, fromCallId, status: "active" };
      rooms.set(room.id, room);
      write(room.id, ME, { status: "joined" });
      // as the procedure does: the direct call's other party follows on its own
      if (fromCallId) write(room.id, "bob", { autoJoin: true });
      for (const id of userIds) write(room.id, id, {});
      return { ok: true, room };
    }),
    invite: vi.fn(async (roomId: string, userId: string): Promise<RoomResult> => {
      if (seats(roomId).length >= 5) return { ok: false, code: "full" };
      write(roomId, userId, { status: "invited" });
      return { ok: true, room: rooms.get(roomId) as GroupRoomRecord };
    }),
    respond: vi.fn(async (roomId: string, action: "join" | "decline"): Promise<RoomResult> => {
      write(roomId, ME, { status: action === "join" ? "joined" : "declined" });
      return { ok: true, room: rooms.get(roomId) as GroupRoomRecord };
    }),
    leave: vi.fn(async (roomId: string, userId: string | null) => write(roomId, userId ?? ME, { status: "left" })),
    setPresenting: vi.fn(async () => undefined),
    setMic: vi.fn(async () => undefined),
    roster: vi.fn(async (roomId: string) => [...(rows.get(roomId)?.values() ?? [])]),
    room: vi.fn(async (roomId: string) => rooms.get(roomId) ?? null),
    invitations: async () =>
      [...rows.values()]
        .flatMap((room) => [...room.values()])
        .filter((row) => row.userId === ME && row.status === "invited"),
    subscribe: async (onParticipant: (row: ParticipantRow) => void, _onRoom: unknown, onMissed: () => void) => {
      announce = onParticipant;
      missed = onMissed;
      return () => undefined;
    },
  } satisfies GroupCallsBackend;
  return { backend, write, rooms, missed: () => missed() };
}

/** `connects(n)` answers whether the n-th SFU sending peer made (from 1) gets its connection. */
function harness({ connects = (_peer: number) => true }: { connects?: (peer: number) => boolean } = {}) {
  const deliver = new Map<string, (message: { event: string; payload: unknown }) => void>();
  let rowChange: (change: RowChange) => void = () => undefined;
  const transport: SignallingTransport = {
    subscribeCalls: async (onChange) => ((rowChange = onChange), () => undefined),
    readCalls: async () => [],
    joinCall: async (callId, onMessage): Promise<CallChannel> => {
      deliver.set(callId, onMessage);
      return { send: async () => undefined, leave: async () => void deliver.delete(callId) };
    },
  };
  const backend = {
    start: vi.fn(async (calleeId: string) => ({
      ok: true as const,
      call: { id: "c1", caller_id: ME, callee_id: calleeId, status: "ringing" as const } as never,
    })),
    accept: vi.fn(async () => true),
    reject: vi.fn(async () => undefined),
    end: vi.fn(async (_callId: string, _status: string) => undefined),
    profile: vi.fn(async (id: string) => ({ id, name: id, avatar: null, email: "" })),
    heartbeat: vi.fn(async () => undefined),
  } satisfies CallsBackend;
  const sfuActions: string[] = [];
  const sfuApi: SfuApi = {
    session: async () => {
      sfuActions.push("session");
      return { sessionId: "s" };
    },
    push: async () => ({ answer: { type: "answer", sdp: "a" } }),
    pull: async (_room, tracks) => ({
      offer: null,
      tracks: tracks.map((track) => ({ ...track, errorCode: "peer_unavailable" })),
    }),
    renegotiate: async () => undefined,
    close: async () => ({ answer: null, offer: null }),
    leave: async () => void sfuActions.push("leave"),
  };
  let peers = 0;
  const peer = (): SfuPeer =>
    connects(++peers)
      ? sfuPeer()
      : { ...sfuPeer(), waitForConnection: async () => Promise.reject(new Error("connection failed")) };
  const groups = groupBackend();
  const sessions: ReturnType<typeof fakeSession>[] = [];
  const notices: string[] = [];
  let track = 0;
  const controller = new CallsController({
    userId: ME,
    signalling: new CallSignalling(ME, transport),
    backend,
    createSession: () => {
      const session = fakeSession();
      sessions.push(session);
      return session;
    },
    capture: async (request) =>
      createNativeStream([new NativeMediaTrack({ id: `t${++track}`, kind: request.audio ? "audio" : "video" }, false)]),
    notice: (key) => void notices.push(key),
    groups: {
      backend: groups.backend,
      createSfuSession: (roomId) => new SfuSession(roomId, ME, sfuApi, [], peer),
      retryDelaysMs: [],
    },
  });
  const connectDirectCall = async () => {
    await controller.start(BOB, true, { video: false });
    rowChange({
      eventType: "UPDATE",
      row: { id: "c1", caller_id: ME, callee_id: "bob", status: "active" },
      previousStatus: "ringing",
    });
    await settle();
    deliver.get("c1")?.({
      event: "webrtc_answer",
      payload: { sender_id: "bob", call_id: "c1", sdp: { type: "answer", sdp: "a" } },
    });
    await settle();
    sessions[0].connection("connected");
  };
  const records = () => controller.getCalls().map((call) => [call.callId, call.phase] as const);
  return {
    controller,
    backend,
    groups,
    sessions,
    notices,
    connectDirectCall,
    records,
    sfuActions,
    rowChange: (change: RowChange) => rowChange(change),
  };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe("group calls", () => {
  let quiet: { mockRestore(): void } | null = null;
  beforeEach(() => {
    vi.useFakeTimers();
    // What the invitations came to is logged for the desktop suites; not shown here.
    quiet = vi.spyOn(console, "info").mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    quiet?.mockRestore();
  });

  it("grows a direct call into a room: created from the call, joined, the call ended quietly once the peer is there", async () => {
    const h = harness();
    await settle();
    await h.connectDirectCall();
    expect(h.controller.getSnapshot()).toMatchObject({ phase: "connected", callId: "c1" });

    h.controller.addPeople(["carol", ME, "carol"]);
    expect(h.controller.getSnapshot().connectionActivity).toBe("switching");
    await settle();
    expect(h.groups.backend.create).toHaveBeenCalledWith(["carol"], "c1");
    // The direct call is hidden but still carries Bob's voice until he is in the room.
    expect(h.backend.end).not.toHaveBeenCalled();
    expect(h.sessions[0].log).not.toContain("close");
    expect(h.notices).toEqual([]);
    expect(h.records()).toEqual([
      ["group:r1:bob", "calling"],
      ["group:r1:carol", "calling"],
    ]);

    // Bob follows; his media is not up on the SFU yet, which is no error.
    h.groups.write("r1", "bob", {
      status: "joined",
      sfuSessionId: "sb",
      tracks: [{ trackName: "bob-audio", kind: "audio", mid: "0" }],
    });
    await settle();
    expect(h.backend.end).toHaveBeenCalledWith("c1", "ended");
    expect(h.sessions[0].log).toContain("close");
    expect(h.records()[0]).toEqual(["group:r1:bob", "connecting"]);
    expect(h.notices).toEqual([]);

    // Hanging up Carol, still invited, withdraws her invitation only.
    await h.controller.end("group:r1:carol");
    expect(h.groups.backend.leave).toHaveBeenCalledWith("r1", "carol");
    expect(h.records()).toEqual([["group:r1:bob", "connecting"]]);

    // Bob closes his window: his row turns "left" and his tile goes.
    h.groups.write("r1", "bob", { status: "left" });
    await settle();
    expect(h.records()).toEqual([]);
    expect(h.controller.getSnapshot().groupId).toBeNull();
  });

  it.each([
    [
      "fails once is tried again on a fresh SFU session, the call kept",
      [false, true],
      ["session", "leave", "session"],
      [],
    ],
    [
      "fails twice ends the room with a notice",
      [false, false],
      ["session", "leave", "session", "leave"],
      ["users.videoCallConnectionFailed"],
    ],
  ])("a first SFU connection that %s", async (_label, outcomes, actions, notices) => {
    const h = harness({ connects: (peer) => outcomes[peer - 1] ?? true });
    await settle();
    await h.connectDirectCall();
    h.controller.addPeople(["carol"]);
    await settle();
    expect(h.sfuActions).toEqual(actions);
    expect(h.notices).toEqual(notices);
    expect(h.controller.getSnapshot().groupId).toBe(notices.length === 0 ? "r1" : null);
  });

  it("keeps the moved call listed until the room's people can be shown, so the call never looks over", async () => {
    const h = harness();
    await settle();
    await h.connectDirectCall();
    const answers: Array<() => void> = [];
    h.backend.profile.mockImplementation(
      (id: string) => new Promise((resolve) => answers.push(() => resolve({ id, name: id, avatar: null, email: "" }))),
    );
    h.controller.addPeople(["carol"]);
    await settle();
    expect(h.records()).toEqual([["c1", "connected"]]);
    expect(h.backend.end).not.toHaveBeenCalled();
    for (const answer of answers) answer();
    await settle();
    expect(h.records().map(([id]) => id)).toEqual(["group:r1:bob", "group:r1:carol"]);
    expect(h.backend.end).not.toHaveBeenCalled();
  });

  it.each([
    ["joined the room before the user", "joined", "ended"],
    ["will not come", "left", "ended"],
  ] as const)("ends the moved call at once when its peer %s", async (_case, bobStatus, recorded) => {
    const h = harness();
    await settle();
    await h.connectDirectCall();
    h.groups.backend.create.mockImplementationOnce(async (userIds: string[], fromCallId: string | null) => {
      const room: GroupRoomRecord = { id: "r5", zoneKey: null, fromCallId, status: "active" };
      h.groups.rooms.set(room.id, room);
      h.groups.write(room.id, ME, { status: "joined" }, false);
      h.groups.write(room.id, "bob", { status: bobStatus, autoJoin: true }, false);
      for (const id of userIds) h.groups.write(room.id, id, {}, false);
      return { ok: true, room };
    });
    h.controller.addPeople(["carol"]);
    await settle();
    expect(h.backend.end).toHaveBeenCalledWith("c1", recorded);
    expect(h.notices).toEqual([]);
  });

  it("ends the moved call, without a notice of its own, when the room ends before the peer came", async () => {
    const h = harness();
    await settle();
    await h.connectDirectCall();
    h.controller.addPeople(["carol"]);
    await settle();
    expect(h.backend.end).not.toHaveBeenCalled();
    h.groups.rooms.set("r1", { ...h.groups.rooms.get("r1")!, status: "ended" });
    h.groups.missed();
    await settle();
    expect(h.backend.end).toHaveBeenCalledWith("c1", "ended");
    expect(h.controller.getCalls()).toEqual([]);
    expect(h.notices).toEqual(["users.videoCallEnded"]);
  });

  it("follows the call into the room the peer grew it into, even when its end arrives before the room is read", async () => {
    const h = harness();
    await settle();
    await h.connectDirectCall();
    let readRoom: () => void = () => undefined;
    h.groups.backend.room.mockImplementationOnce(
      (roomId: string) => new Promise((resolve) => (readRoom = () => resolve(h.groups.rooms.get(roomId) ?? null))),
    );
    h.groups.rooms.set("r7", { id: "r7", zoneKey: null, fromCallId: "c1", status: "active" });
    h.groups.write("r7", "bob", { status: "joined" });
    h.groups.write("r7", ME, { status: "invited", invitedBy: "bob", autoJoin: true });
    await settle();
    expect(h.controller.getSnapshot().connectionActivity).toBe("switching");
    h.rowChange({
      eventType: "UPDATE",
      row: { id: "c1", caller_id: ME, callee_id: "bob", status: "ended" },
      previousStatus: "active",
    });
    await settle();
    expect(h.controller.getSnapshot().connectionActivity).toBe("switching");
    readRoom();
    await settle();
    expect(h.groups.backend.respond).toHaveBeenCalledWith("r7", "join");
    expect(h.records()).toEqual([["group:r7:bob", "connecting"]]);
    expect(h.notices).toEqual([]);
  });

  type RoomRead = ReturnType<typeof groupBackend>["backend"]["room"];
  const failsOnce = (room: RoomRead) => void room.mockRejectedValueOnce(new Error("fetch failed"));
  // The invitation's row arrived before the transaction that wrote it shows to the reads.
  const showsLate = (room: RoomRead) => void room.mockResolvedValueOnce(null).mockResolvedValueOnce(null);
  const neverShows = (room: RoomRead) => void room.mockResolvedValue(null);
  it.each([
    ["fails once", true, "follows the call there", failsOnce],
    ["finds no room yet", true, "follows the call there", showsLate],
    ["finds no room yet", false, "rings", showsLate],
    ["never finds the room", true, "gives the invitation up", neverShows],
  ] as const)(
    "reads an invited room again when a read %s (follows its call: %s): %s",
    async (_read, autoJoin, outcome, read) => {
      const h = harness();
      await settle();
      await h.connectDirectCall();
      read(h.groups.backend.room);
      h.groups.rooms.set("r7", { id: "r7", zoneKey: null, fromCallId: "c1", status: "active" });
      h.groups.write("r7", "bob", { status: "joined" });
      h.groups.write("r7", ME, { status: "invited", invitedBy: "bob", autoJoin });
      await vi.advanceTimersByTimeAsync(2_000);
      expect(h.groups.backend.respond.mock.calls).toEqual(outcome === "follows the call there" ? [["r7", "join"]] : []);
      expect(h.records().some(([id]) => id === "invite:r7")).toBe(outcome === "rings");
      expect(h.notices).toEqual([]);
    },
  );

  it("finishes accepting an invitation only once the room's people can be shown", async () => {
    const h = harness();
    await settle();
    h.groups.rooms.set("r4", { id: "r4", zoneKey: null, fromCallId: null, status: "active" });
    h.groups.write("r4", "bob", { status: "joined" });
    h.groups.write("r4", ME, { status: "invited", invitedBy: "bob" });
    await settle();
    const answers: Array<() => void> = [];
    h.backend.profile.mockImplementation(
      (id: string) => new Promise((resolve) => answers.push(() => resolve({ id, name: id, avatar: null, email: "" }))),
    );
    let accepted = false;
    void h.controller.accept().then(() => (accepted = true));
    await settle();
    expect(accepted).toBe(false);
    for (const answer of answers) answer();
    await settle();
    expect(accepted).toBe(true);
    expect(h.records()).toEqual([["group:r4:bob", "connecting"]]);
  });

  it("leaves a room that ended while changes were missed once told to catch up", async () => {
    const h = harness();
    await settle();
    h.controller.addPeople(["carol"]);
    await settle();
    expect(h.controller.getSnapshot().groupId).not.toBeNull();
    h.groups.rooms.set("r1", { ...h.groups.rooms.get("r1")!, status: "ended" });
    await settle();
    expect(h.controller.getSnapshot().groupId).not.toBeNull();
    h.groups.missed();
    await settle();
    expect(h.controller.getSnapshot().groupId).toBeNull();
    expect(h.notices).toEqual(["users.videoCallEnded"]);
  });

  it.each([
    [["p1", "p2", "p3"], true],
    [["p1", "p2", "p3", "p4"], true],
    [["p1", "p2", "p3", "p4", "p5"], false],
  ])("a room of the user and %j: everyone invited = %s", async (people, allowed) => {
    const h = harness();
    await settle();
    h.controller.addPeople(["p1"]);
    await settle();
    h.controller.addPeople(people);
    await settle();
    const invited = h.groups.backend.invite.mock.calls.map(([, id]) => id);
    if (allowed) {
      expect(invited).toEqual(people.filter((id) => id !== "p1"));
      expect(h.notices).toEqual([]);
    } else {
      expect(invited).toEqual([]);
      expect(h.notices).toEqual(["users.groupCallFull"]);
    }
  });

  it("rings an invitation, declines it after 45 seconds, and accepting joins the room", async () => {
    const h = harness();
    await settle();
    h.groups.rooms.set("r9", { id: "r9", zoneKey: null, fromCallId: null, status: "active" });
    h.groups.write("r9", ME, { status: "invited", invitedBy: "bob" });
    await settle();
    expect(h.controller.getSnapshot()).toMatchObject({
      phase: "ringing",
      role: "callee",
      callId: "invite:r9",
      groupId: "r9",
    });
    await vi.advanceTimersByTimeAsync(45_000);
    expect(h.groups.backend.respond).toHaveBeenCalledWith("r9", "decline");
    expect(h.records()).toEqual([]);

    h.groups.rooms.set("r10", { id: "r10", zoneKey: null, fromCallId: null, status: "active" });
    h.groups.write("r10", "bob", { status: "joined" });
    h.groups.write("r10", ME, { status: "invited", invitedBy: "bob" });
    await settle();
    await h.controller.accept();
    await settle();
    expect(h.groups.backend.respond).toHaveBeenLastCalledWith("r10", "join");
    expect(h.controller.getSnapshot()).toMatchObject({ callId: "group:r10:bob", groupId: "r10" });
  });

  it("rings an invitation that came while the floor's zone call ended the calls to start its own", async () => {
    const h = harness();
    await settle();
    let readRoom: () => void = () => undefined;
    h.groups.backend.room.mockImplementationOnce(
      (roomId: string) => new Promise((resolve) => (readRoom = () => resolve(h.groups.rooms.get(roomId) ?? null))),
    );
    h.groups.rooms.set("r3", { id: "r3", zoneKey: null, fromCallId: null, status: "active" });
    h.groups.write("r3", ME, { status: "invited", invitedBy: "bob" });
    await settle();
    // The automatic zone join ends the direct and group calls first, through the call coordination.
    await h.controller.end();
    readRoom();
    await settle();
    expect(h.records()).toEqual([["invite:r3", "ringing"]]);
    expect(h.controller.getSnapshot().peer?.id).toBe("bob");
  });

  it("catches up on invitations missed while away: one that came rings, one withdrawn stops ringing", async () => {
    const h = harness();
    await settle();
    for (const id of ["r1", "r2"]) h.groups.rooms.set(id, { id, zoneKey: null, fromCallId: null, status: "active" });
    h.groups.write("r1", ME, { status: "invited", invitedBy: "bob" });
    await settle();
    h.groups.write("r1", ME, { status: "left" }, false);
    h.groups.write("r2", ME, { status: "invited", invitedBy: "carol" }, false);
    await settle();
    expect(h.records()).toEqual([["invite:r1", "ringing"]]);
    h.groups.missed();
    await settle();
    expect(h.records()).toEqual([["invite:r2", "ringing"]]);
    expect(h.controller.getSnapshot().peer?.id).toBe("carol");
  });
});
