import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SeatPoint } from "./officeItems";
import { createGraceList, createPresencePublisher } from "./presencePublisher";
import { assignSeats, pickAutoSeat, seatCrowdOffset, seatTaken, takenSeatIds, type SeatedPerson } from "./seating";

const seat = (id: string, itemId = id, shared = false, capacity = 1): SeatPoint => ({
  id,
  x: 0,
  y: 0,
  shared,
  capacity,
  itemId,
});
const human = (id: string): SeatedPerson => ({ id, kind: "human" });
const agent = (id: string): SeatedPerson => ({ id, kind: "agent" });

describe("seat assignment", () => {
  it("alternates humans and agents over free seats and overflows the last", () => {
    const seats = ["s1", "s2", "s3", "s4"].map((id) => seat(id));
    const { placed, overflow } = assignSeats([agent("a3"), human("h2"), agent("a1"), human("h1"), agent("a2")], {
      seats,
    });
    expect(Object.fromEntries(placed.map((entry) => [entry.seat.id, entry.person.id]))).toEqual({
      s1: "h1",
      s2: "a1",
      s3: "h2",
      s4: "a2",
    });
    expect(overflow.map((person) => person.id)).toEqual(["a3"]);
  });

  it("honours preferred seats, humans before agents, and keeps reserved agents' seats", () => {
    const seats = [seat("s1"), seat("s2")];
    const { placed, overflow } = assignSeats([agent("a1"), human("h1")], {
      seats,
      reserved: [agent("a0")],
      preferredSeats: { a1: "s2", h1: "s2" },
    });
    expect(placed.map((entry) => [entry.person.id, entry.seat.id])).toEqual([["h1", "s2"]]);
    expect(overflow.map((person) => person.id)).toEqual(["a1"]);
  });

  it("spreads six people on one shared seat in a row, every second lower", () => {
    const shared = seat("sofa", "sofa", true, 6);
    const people = ["p1", "p2", "p3", "p4", "p5", "p6"].map(human);
    const { placed } = assignSeats(people, { seats: [shared] });
    expect(placed.map((entry) => [entry.x, entry.y])).toEqual([
      [-95, 0],
      [-57, 16],
      [-19, 0],
      [19, 16],
      [57, 0],
      [95, 16],
    ]);
    expect(seatCrowdOffset(0, 1)).toEqual({ dx: 0, dy: 0 });
    expect(seatCrowdOffset(11, 12)).toEqual({ dx: 51, dy: 48 });
  });

  it("counts a seat as taken only by other people, and a shared one at capacity", () => {
    const desk = seat("d");
    const sofa = seat("sofa", "sofa", true, 2);
    expect(seatTaken(desk, "me", { me: "d" })).toBe(false);
    expect(seatTaken(desk, "me", { bot: "d" }, (id) => id === "bot")).toBe(false);
    expect(seatTaken(desk, "me", { you: "d" })).toBe(true);
    expect(seatTaken(sofa, "me", { a: "sofa" })).toBe(false);
    expect(seatTaken(sofa, "me", { a: "sofa", b: "sofa" })).toBe(true);
  });

  it.each([
    ["nobody seated", {}, []],
    ["the person alone", { me: "d" }, []],
    ["an agent on the desk", { bot: "d", me: null }, []],
    ["another on the desk, one on the sofa", { you: "d", a: "sofa" }, ["d"]],
    ["the sofa at capacity without the person", { a: "sofa", b: "sofa", me: "sofa" }, ["sofa"]],
    ["the person one of two on the sofa", { a: "sofa", me: "sofa" }, []],
    ["people standing", { a: null, b: undefined }, []],
  ] as Array<[string, Record<string, string | null | undefined>, string[]]>)(
    "finds the taken seats of a floor in one pass: %s",
    (_, current, taken) => {
      const seats = [seat("d"), seat("sofa", "sofa", true, 2), seat("free")];
      expect(takenSeatIds(seats, "me", current, (id) => id === "bot")).toEqual(new Set(taken));
    },
  );

  it("takes the preferred seat when its item is free, else the first seat of a free item", () => {
    const seats = [seat("d1:0", "d1"), seat("d1:1", "d1"), seat("d2:0", "d2")];
    expect(pickAutoSeat(seats, "me", "d1:1", {})?.id).toBe("d1:1");
    expect(pickAutoSeat(seats, "me", "d1:1", { you: "d1:0" })?.id).toBe("d2:0");
    expect(pickAutoSeat(seats, "me", null, { you: "d1:0", them: "d2:0" })).toBeNull();
  });
});

describe("presence publishing", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  function publisher(answer: () => string = () => "ok") {
    const sent: Array<{ at: number; inCall: boolean }> = [];
    const errors: string[] = [];
    const instance = createPresencePublisher({
      track: async (payload) => {
        sent.push({ at: Date.now(), inCall: payload.in_call });
        return answer();
      },
      payload: (inCall) => ({ user_id: "u", session_id: "s", in_call: inCall, can_call: false }),
      onError: (message) => errors.push(message),
    });
    return { instance, sent, errors };
  }

  it("publishes five times in 31 s and the sixth once the first is old enough", async () => {
    const { instance, sent } = publisher();
    instance.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toHaveLength(1);
    for (let toggle = 1; toggle <= 5; toggle += 1) {
      await vi.advanceTimersByTimeAsync(1000);
      instance.setInCall(toggle % 2 === 1);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(sent).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(31_000 - 5000);
    expect(sent).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(6);
    expect(sent[5]).toEqual({ at: 31_001, inCall: true });
  });

  it("publishes nothing while disconnected or unchanged, and again after reconnecting", async () => {
    const { instance, sent } = publisher();
    instance.setInCall(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toHaveLength(0);
    instance.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    instance.setInCall(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toHaveLength(1);
    instance.setConnected(false);
    instance.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toHaveLength(2);
  });

  it("retries a refused publish a second later", async () => {
    let answer = "error";
    const { instance, sent, errors } = publisher(() => answer);
    instance.setConnected(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(errors).toEqual(["presence publish failed: error"]);
    answer = "ok";
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent).toHaveLength(2);
  });

  it("keeps a leaver listed for eight seconds, and for good when they come back in time", () => {
    let now = 0;
    const grace = createGraceList(() => now);
    expect(grace.update(["b", "a"]).list).toEqual(["a", "b"]);
    now = 1000;
    expect(grace.update(["a"])).toEqual({ list: ["a", "b"], nextChangeIn: 8000 });
    now = 8999;
    expect(grace.update(["a"]).list).toEqual(["a", "b"]);
    now = 9000;
    expect(grace.update(["a"]).list).toEqual(["a"]);
    grace.update(["a", "b"]);
    now = 10_000;
    grace.update(["a"]);
    now = 15_000;
    expect(grace.update(["a", "b"]).list).toEqual(["a", "b"]);
    now = 30_000;
    expect(grace.update(["a", "b"]).list).toEqual(["a", "b"]);
  });
});
