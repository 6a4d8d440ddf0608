import { describe, expect, it } from "vitest";
import { controlPoint, flightFrame, FLIGHT_TIMES } from "./flightPath";

describe("a card's flight", () => {
  it.each([
    ["a short hop is bowed 32", 50, 32],
    ["a fifth of the distance", 300, 60],
    ["a long flight at most 100", 900, 100],
  ])("%s", (_name, distance, lift) => {
    expect(controlPoint({ x: 0, y: 200 }, { x: distance, y: 200 })).toEqual({ x: distance / 2, y: 200 - lift });
  });

  it("travels from source to target, then fades there", () => {
    const from = { x: 0, y: 0 };
    const to = { x: 400, y: 0 };
    expect(flightFrame(from, to, 0, false)).toMatchObject({ point: from, opacity: 1, done: false });
    expect(flightFrame(from, to, FLIGHT_TIMES.travelMs, false)).toMatchObject({ point: to, opacity: 1 });
    expect(flightFrame(from, to, FLIGHT_TIMES.travelMs + FLIGHT_TIMES.fadeMs, false).done).toBe(true);
  });

  it("fades in place when one end is off screen, jumps with reduced motion, and ends when neither is shown", () => {
    const seen = { x: 10, y: 20 };
    expect(flightFrame(null, seen, 500, false)).toMatchObject({ point: seen, done: false });
    expect(flightFrame(seen, null, FLIGHT_TIMES.inPlaceMs, false).done).toBe(true);
    expect(flightFrame({ x: 0, y: 0 }, seen, 0, true)).toMatchObject({ point: seen, opacity: 1 });
    expect(flightFrame(null, null, 0, false).done).toBe(true);
  });
});
