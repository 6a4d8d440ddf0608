import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createNativeStream, NativeMediaTrack, type NativeMediaStream, type RoomMediaApi } from "@/features/calls";
import { deferred, installFakeShell } from "@/test/fakeShell";
import type { RoomParticipant } from "../runtime/officeTypes";
import { RoomMedia, wantedTracks, type RoomMediaOptions, type RoomSfu } from "./roomMedia";

let ids = 0;
const track = (kind: "audio" | "video") => new NativeMediaTrack({ id: `t${++ids}`, kind }, false);

function row(change: Partial<RoomParticipant> & { user_id: string }): RoomParticipant {
  return {
    name: change.user_id,
    session_id: `s-${change.user_id}`,
    zone_id: "z",
    seat_id: null,
    in_call: true,
    call_zone: "z",
    mic_enabled: true,
    camera_enabled: true,
    screen_sharing: false,
    media_id: `m-${change.user_id}`,
    tracks: ["audio", "video", "screen"].map((slot, index) => ({
      trackName: `${change.user_id}-${slot}`,
      kind: slot === "audio" ? ("audio" as const) : ("video" as const),
      mid: String(index),
    })),
    ...change,
  };
}

/** The room media over a recording SFU and backend; captures may be held back by the test. */
function setup(options: Partial<RoomMediaOptions> = {}) {
  const log: string[] = [];
  const sfus: Array<RoomSfu & { ended(): void }> = [];
  const captures: NativeMediaStream[] = [];
  let holdCapture: Promise<void> | null = null;
  let chain: Promise<unknown> = Promise.resolve();
  const base: RoomMediaOptions = {
    sessionId: "s-me",
    participants: [row({ user_id: "me", session_id: "s-me", in_call: false, call_zone: null })],
    zoneId: "z",
    role: null,
    maySpeak: false,
    presentation: null,
    beforeJoin: async () => (log.push("beforeJoin"), true),
    ...options,
  };
  const media = new RoomMedia(
    {
      userId: "me",
      supported: true,
      capture: async (request) => {
        if (holdCapture) await holdCapture;
        const tracks: NativeMediaTrack[] = [];
        if (request.audio) tracks.push(track("audio"));
        if (request.video !== false) tracks.push(track("video"));
        const stream = createNativeStream(tracks);
        captures.push(stream);
        log.push(`capture:${tracks.map((held) => held.kind).join("+")}`);
        return stream;
      },
      captureScreen: async () => {
        const stream = createNativeStream([track("video")]);
        captures.push(stream);
        return stream;
      },
      createApi: () =>
        ({
          attemptId: "attempt",
          connected: async () => void log.push("connected"),
          leave: async () => void log.push("leave"),
        }) as unknown as RoomMediaApi,
      createSfu: () => {
        const sfu = {
          publish: async (_stream: NativeMediaStream, role?: string) => void log.push(`publish:${role}`),
          subscribe: async (userId: string, names: readonly string[]) => (
            log.push(`sub:${userId}:${names.join(",")}`),
            true
          ),
          drop: async (userId: string) => void log.push(`drop:${userId}`),
          streamFor: () => null,
          screenFor: () => null,
          onRemoteStream: () => undefined,
          onConnectionState: () => undefined,
          replaceVideoTrack: async (held: NativeMediaTrack | null) => void log.push(`video:${held ? "on" : "off"}`),
          replaceScreenTrack: async (held: NativeMediaTrack | null) => void log.push(`screen:${held ? "on" : "off"}`),
          setVideoBitrate: async () => undefined,
          close: () => void log.push("close"),
          ended: () => undefined,
        };
        sfus.push(sfu);
        return sfu;
      },
      rpc: async (name, args) => {
        if (name === "office_set_media_state") log.push(`state:${args.p_mic}/${args.p_camera}/${args.p_screen}`);
        return null;
      },
      transition: (work) => {
        const next = chain.then(work);
        chain = next.catch(() => undefined);
        return next;
      },
      text: (key) => key,
      onChange: () => undefined,
      log: () => undefined,
    },
    base,
  );
  return {
    media,
    log,
    captures,
    base,
    hold: () => {
      const gate = deferred<void>();
      holdCapture = gate.promise;
      return () => gate.resolve();
    },
    /** Another switch holds the coordination's runner until released. */
    occupy: () => {
      const gate = deferred<void>();
      chain = chain.then(() => gate.promise);
      return () => gate.resolve();
    },
    update: (change: Partial<RoomMediaOptions>) => media.update({ ...base, ...change }),
    settle: () => new Promise((done) => setTimeout(done, 0)),
  };
}

describe("room media", () => {
  beforeEach(() => installFakeShell().handle("native_media_enabled", () => null));
  afterEach(() => void delete window.__PLINTHWICK_SHELL__);

  const presenter = row({ user_id: "p" });
  const speaker = row({ user_id: "v1" });
  const silent = row({ user_id: "v2" });
  it.each([
    ["no presentation: camera and microphone, no screen unshared", presenter, null, ["p-audio", "p-video"]],
    ["not started: nothing", presenter, { started: false, presenterId: "p", speakerId: null }, []],
    [
      "started: the presenter's tracks",
      { ...presenter, screen_sharing: true },
      { started: true, presenterId: "p", speakerId: null },
      ["p-audio", "p-video", "p-screen"],
    ],
    ["started: the speaker's audio only", speaker, { started: true, presenterId: "p", speakerId: "v1" }, ["v1-audio"]],
    ["started: a silent viewer nothing", silent, { started: true, presenterId: "p", speakerId: "v1" }, []],
    ["camera off: no video", { ...presenter, camera_enabled: false }, null, ["p-audio"]],
  ])("receives %s", (_case, participant, presentation, names) => {
    expect(wantedTracks(participant, presentation).map((held) => held.trackName)).toEqual(names);
  });

  it("joins a viewer with sound only, locks camera and screen, and unlocks the microphone for the speaker", async () => {
    const viewer = { role: "viewer" as const, presentation: { started: true, presenterId: "p", speakerId: null } };
    const h = setup(viewer);
    await h.media.join(true);
    expect(h.log.slice(0, 5)).toEqual([
      "beforeJoin",
      "capture:audio",
      "publish:viewer",
      "state:false/false/false",
      "connected",
    ]);
    expect(h.media.current).toMatchObject({ active: true, mic: false, camera: false, busy: false });
    expect(h.captures[0].getAudioTracks()[0].enabled).toBe(false);

    await h.media.toggleCamera();
    await h.media.toggleScreen();
    await h.media.toggleMic();
    expect(h.log.filter((entry) => /^(video|screen|state):/.test(entry))).toEqual(["state:false/false/false"]);
    expect(h.media.micLocked).toBe(true);

    h.update({ ...viewer, maySpeak: true, presentation: { ...viewer.presentation, speakerId: "me" } });
    expect(h.media.micLocked).toBe(false);
    await h.media.toggleMic();
    expect(h.media.current.mic).toBe(true);
    expect(h.captures[0].getAudioTracks()[0].enabled).toBe(true);

    // The floor goes to someone else: the microphone goes off at once.
    h.update({ ...viewer, maySpeak: false, presentation: { ...viewer.presentation, speakerId: "v2" } });
    await h.settle();
    expect(h.media.current.mic).toBe(false);
    expect(h.log.at(-1)).toBe("state:false/false/false");
  });

  it("drops and subscribes again a participant whose media id changed, and leaves out the rest unchanged", async () => {
    const h = setup();
    const other = row({ user_id: "o", camera_enabled: false });
    await h.media.join();
    h.update({ participants: [...h.base.participants, other] });
    await h.settle();
    h.update({ participants: [...h.base.participants, { ...other }] });
    await h.settle();
    h.update({ participants: [...h.base.participants, { ...other, media_id: "m-again" }] });
    await h.settle();
    expect(h.log.filter((entry) => /^(sub|drop):/.test(entry))).toEqual(["sub:o:o-audio", "drop:o", "sub:o:o-audio"]);

    h.update({ participants: h.base.participants });
    await h.settle();
    expect(h.log.at(-1)).toBe("drop:o");
  });

  it("stops what a join captured when left meanwhile, and publishes nothing", async () => {
    const h = setup();
    const release = h.hold();
    const joined = h.media.join(true);
    await h.settle();
    expect(h.media.current.busy).toBe(true);
    h.media.leave();
    expect(h.media.current.busy).toBe(false);
    release();
    await joined;
    expect(h.captures[0].getTracks().every((held) => held.readyState === "ended")).toBe(true);
    expect(h.log.some((entry) => entry.startsWith("publish"))).toBe(false);
    expect(h.media.current).toMatchObject({ active: false, busy: false, error: null });
  });

  it("lets a join waiting for its turn run after a switch, but abandons one already inside", async () => {
    const waiting = setup();
    const free = waiting.occupy();
    const queued = waiting.media.join();
    await waiting.settle();
    waiting.media.leaveForSwitch();
    free();
    await queued;
    expect(waiting.media.current).toMatchObject({ active: true, busy: false });

    const h = setup();
    const release = h.hold();
    const joined = h.media.join();
    await h.settle();
    h.media.leaveForSwitch();
    release();
    await joined;
    expect(h.media.current.active).toBe(false);
    expect(h.media.current.busy).toBe(false);
    expect(h.captures[0].getTracks().every((held) => held.readyState === "ended")).toBe(true);
  });

  it("lets a join that gives way to a direct call capture nothing, show no error and leave nothing busy", async () => {
    const origins: string[] = [];
    const h = setup({ beforeJoin: async (origin) => (origins.push(origin), false) });
    await h.media.join(false, "zone");
    expect(origins).toEqual(["zone"]);
    expect(h.captures).toEqual([]);
    expect(h.media.current).toMatchObject({ active: false, busy: false, error: null });
    expect(h.log).not.toContain("publish:presenter");
  });

  it("stops sharing and records it when the shared screen ends by itself", async () => {
    const h = setup();
    await h.media.join();
    await h.media.toggleScreen();
    expect(h.media.current.screenSharing).toBe(true);
    expect(h.log.slice(-2)).toEqual(["screen:on", "state:true/false/true"]);
    (h.captures[1].getVideoTracks()[0] as NativeMediaTrack).end();
    await h.settle();
    expect(h.media.current.screenSharing).toBe(false);
    expect(h.log.slice(-2)).toEqual(["screen:off", "state:true/false/false"]);
  });

  it("refuses to record media state without a room session", async () => {
    const h = setup({ sessionId: null });
    await expect(h.media.setMediaState(true, false, false)).rejects.toThrow("roomCall.noSession");
  });
});
