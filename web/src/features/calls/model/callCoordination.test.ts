import { describe, expect, it } from "vitest";
import { CallCoordination, mergeRoomCall, PRESENTATION_DEFAULTS, type RoomCallState } from "./callCoordination";
import { IDLE_CALL, isCallPhaseActive, type CallState } from "./callsController";

describe("call coordination", () => {
  it("runs transitions one after another and goes on after a failure", async () => {
    const coordination = new CallCoordination();
    const order: string[] = [];
    let release!: () => void;
    const first = coordination.transition(() =>
      new Promise<void>((done) => (release = done)).then(() => void order.push("first")),
    );
    const failing = coordination.transition(async () => {
      order.push("failing");
      throw new Error("no");
    });
    const last = coordination.transition(async () => (order.push("last"), 3));
    await new Promise((done) => setTimeout(done, 0));
    expect(order).toEqual([]);
    release();
    await first;
    await expect(failing).rejects.toThrow("no");
    expect(await last).toBe(3);
    expect(order).toEqual(["first", "failing", "last"]);
  });

  it("unregisters an end action only while it is still the registered one", async () => {
    const coordination = new CallCoordination();
    const ended: string[] = [];
    const removeOld = coordination.registerEndRoom(() => void ended.push("old"));
    coordination.registerEndRoom(() => void ended.push("new"));
    removeOld();
    await coordination.endRoom();
    expect(ended).toEqual(["new"]);
  });

  const value = (calls: CallState[]) => ({ ...IDLE_CALL, ...PRESENTATION_DEFAULTS, calls });
  const room = {
    ...IDLE_CALL,
    ...PRESENTATION_DEFAULTS,
    proximity: true,
    zoneCallActive: true,
  } as unknown as RoomCallState;
  const active = (call: CallState) => isCallPhaseActive(call.phase);
  it.each([
    ["no call", [], true],
    ["a connected direct call", [{ ...IDLE_CALL, phase: "connected" as const }], false],
    ["an ended direct call", [{ ...IDLE_CALL, phase: "ended" as const }], true],
  ])("shows the room call over %s", (_case, calls, shown) => {
    expect(mergeRoomCall(value(calls), room, active).proximity).toBe(shown);
  });
});
