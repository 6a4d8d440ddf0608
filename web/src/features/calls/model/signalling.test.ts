import { describe, expect, it, vi } from "vitest";
import {
  broadcastToEvent,
  CallSignalling,
  rowChangeToEvent,
  type CallChannel,
  type SignallingTransport,
} from "./signalling";

const ME = "me";
const row = (status: string, caller = "peer", callee = ME) => ({
  id: "c1",
  caller_id: caller,
  callee_id: callee,
  status,
});

describe("row changes", () => {
  it.each([
    ["INSERT", row("ringing"), null, "call_invite"],
    ["INSERT", row("ringing", ME, "peer"), null, null],
    ["UPDATE", row("ringing"), "ringing", null],
    ["UPDATE", row("active"), "ringing", "call_accept"],
    ["UPDATE", row("active"), null, "call_accept"],
    ["UPDATE", row("rejected"), "ringing", "call_reject"],
    ["UPDATE", row("missed"), "ringing", "call_end"],
    ["UPDATE", row("active", "a", "b"), "ringing", null],
    ["UPDATE", { ...row("active"), status: "weird" }, "ringing", null],
    ["DELETE", row("ended"), "active", null],
  ] as const)("%s of %o from %s gives %s", (eventType, changed, previousStatus, expected) => {
    const event = rowChangeToEvent({ eventType, row: changed, previousStatus }, ME);
    expect(event?.type ?? null).toBe(expected);
  });

  it("keeps the status of a missed call for the notice", () => {
    const event = rowChangeToEvent({ eventType: "UPDATE", row: row("missed"), previousStatus: "ringing" }, ME);
    expect(event).toMatchObject({ type: "call_end", call: { status: "missed" } });
  });
});

describe("broadcast messages", () => {
  const base = { sender_id: "peer", call_id: "c1" };
  it.each([
    ["webrtc_offer", { ...base, sdp: { type: "offer", sdp: "v=0" } }, "webrtc_offer"],
    ["webrtc_offer", { ...base, sdp: { type: "offer", sdp: "" } }, null],
    ["webrtc_answer", { ...base, sdp: { type: "pranswer", sdp: "v=0" } }, null],
    ["ice_candidate", { ...base, candidate: { candidate: "a" } }, "ice_candidate"],
    ["ice_candidate", { ...base, candidate: "a" }, null],
    ["mic_state", { ...base, enabled: "yes" }, null],
    ["mic_state", { ...base, enabled: false }, "mic_state"],
    ["call_end", base, "call_end"],
    ["call_accept", base, null],
    ["unknown", base, null],
    ["call_end", { ...base, sender_id: ME }, null],
    ["call_end", { ...base, call_id: "other" }, null],
    ["call_end", { call_id: "c1" }, null],
  ])("%s %o gives %s", (event, payload, expected) => {
    expect(broadcastToEvent({ event, payload }, "c1", ME)?.type ?? null).toBe(expected);
  });

  it("reads sharing only when exactly true", () => {
    expect(broadcastToEvent({ event: "screen_share", payload: { ...base, sharing: "true" } }, "c1", ME)).toMatchObject({
      sharing: false,
    });
  });
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe("call channels", () => {
  const channel = (): CallChannel & { leave: ReturnType<typeof vi.fn> } => ({
    send: vi.fn(async () => undefined),
    leave: vi.fn(async () => undefined),
  });

  it("opens one channel for two joins in a row, and a channel left while opening is left once open", async () => {
    const opening = deferred<CallChannel>();
    const transport: SignallingTransport = {
      subscribeCalls: async () => () => undefined,
      readCalls: async () => [],
      joinCall: vi.fn(() => opening.promise),
    };
    const signalling = new CallSignalling(ME, transport);
    const first = signalling.join("c1");
    const second = signalling.join("c1");
    expect(transport.joinCall).toHaveBeenCalledTimes(1);
    const leaving = signalling.leave("c1");
    const opened = channel();
    opening.resolve(opened);
    await leaving;
    expect(await first).toBeNull();
    expect(await second).toBeNull();
    expect(opened.leave).toHaveBeenCalledTimes(1);
  });

  it("delivers messages only while the entry is current and sends nothing without a channel", async () => {
    let deliver: (message: { event: string; payload: unknown }) => void = () => undefined;
    const opened = channel();
    const transport: SignallingTransport = {
      subscribeCalls: async () => () => undefined,
      readCalls: async () => [],
      joinCall: async (_id, onMessage) => {
        deliver = onMessage;
        return opened;
      },
    };
    const signalling = new CallSignalling(ME, transport);
    const heard = vi.fn();
    signalling.onEvent(heard);
    await signalling.send({ type: "call_end", callId: "c1" });
    await signalling.join("c1");
    deliver({ event: "call_end", payload: { sender_id: "peer", call_id: "c1" } });
    await signalling.send({ type: "mic_state", callId: "c1", enabled: true });
    await signalling.leave("c1");
    deliver({ event: "call_end", payload: { sender_id: "peer", call_id: "c1" } });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(opened.send).toHaveBeenCalledExactlyOnceWith("mic_state", { sender_id: ME, call_id: "c1", enabled: true });
  });
});
