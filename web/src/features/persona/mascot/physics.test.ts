import { describe, expect, it } from "vitest";
import {
  RESTING_SQUASH,
  isAtRest,
  floorOf,
  isSquashGesture,
  kickOnLanding,
  spinDirection,
  squashTarget,
  stepBody,
  stepSquash,
  throwVelocity,
  type Body,
  type Bounds,
  type Squash,
} from "./physics";
import { bodyFromWindow, windowAroundBody, windowFromBody, type Geometry } from "./geometry";

const bounds: Bounds = { width: 1000, height: 400, bodyWidth: 124, bodyHeight: 144 };
const floor = floorOf(bounds);
const body = (overrides: Partial<Body>): Body => ({
  x: 400,
  y: 0,
  vx: 0,
  vy: 0,
  direction: 1,
  grounded: false,
  ...overrides,
});

/** Runs frames of 1/60 s and counts the bounces (landings faster than 180 px/s). */
function simulate(start: Body, seconds: number, walking = false, area = bounds) {
  let current = start;
  const landings: number[] = [];
  for (let t = 0; t < seconds; t += 1 / 60) {
    const { body: next, landingSpeed } = stepBody(current, area, 1 / 60, walking);
    if (landingSpeed > 0 && !current.grounded) landings.push(landingSpeed);
    current = next;
  }
  return { body: current, landings };
}

describe("the body's fall and bounces", () => {
  it.each([
    // floor 256 px below: lands at ~960 px/s, bounces at 0.18 of it (< 180), then rests
    { what: "low drop bounces once", area: bounds, bounces: 1 },
    // a tall drop reaches the fall speed limit and bounces twice before resting
    { what: "tall drop bounces twice", area: { ...bounds, height: 1000 }, bounces: 2 },
    { what: "no room to fall", area: { ...bounds, height: 100 }, bounces: 0 },
  ])("$what", ({ area, bounces }) => {
    const { body: rest, landings } = simulate(body({}), 4, false, area);
    expect(landings.filter((speed) => speed > 180)).toHaveLength(bounces);
    expect(rest).toMatchObject({ y: floorOf(area), vy: 0, grounded: true });
    expect(Math.max(0, ...landings)).toBeLessThanOrEqual(1400);
  });

  it.each([
    { what: "in the air", start: body({ x: 10, y: 50, vx: -600 }), expected: 600 * 0.65 },
    { what: "on the floor", start: body({ x: 10, y: floor, vx: -600, grounded: true }), expected: 600 },
  ])("a throw against the left wall comes back $what", ({ start, expected }) => {
    // one substep past the wall
    const { body: after } = stepBody(start, bounds, 1 / 40, false);
    expect(after.x).toBe(0);
    expect(after.direction).toBe(1);
    // grounded bodies also brake toward standing still (600 px/s² for 1/40 s)
    const braking = start.grounded ? 600 / 40 : 0;
    expect(after.vx).toBeCloseTo(expected - braking, 0);
  });

  it("walks at 24 px/s on the floor and turns at the right wall", () => {
    const { body: walking } = simulate(body({ x: 500, y: floor, grounded: true }), 1, true);
    expect(walking.vx).toBeCloseTo(24);
    const { body: turned } = simulate(body({ x: 875, y: floor, grounded: true, vx: 24 }), 1, true);
    expect(turned.x).toBeLessThan(876);
    expect(turned.direction).toBe(-1);
  });

  it("counts at most 0.05 s of a long frame", () => {
    const long = stepBody(body({}), bounds, 2, false).body;
    const capped = stepBody(body({}), bounds, 0.05, false).body;
    expect(long).toEqual(capped);
  });
});

describe("squash and stretch", () => {
  it("a hard landing squashes, a soft one does not", () => {
    expect(kickOnLanding(RESTING_SQUASH, 1100).stretchVelocity).toBe(-5);
    expect(kickOnLanding(RESTING_SQUASH, 440).stretchVelocity).toBe(-2);
    expect(kickOnLanding(RESTING_SQUASH, 180)).toEqual(RESTING_SQUASH);
  });

  it("stays within its limits and settles back to rest", () => {
    let squash = kickOnLanding(RESTING_SQUASH, 1400);
    let lowest = 1;
    for (let i = 0; i < 120; i += 1) {
      squash = stepSquash(squash, { stretch: 1, tilt: 0 }, 1 / 60);
      lowest = Math.min(lowest, squash.stretch);
    }
    expect(lowest).toBeGreaterThanOrEqual(0.72);
    expect(lowest).toBeLessThan(0.95);
    expect(squash.stretch).toBeCloseTo(1, 2);
  });

  it.each([
    { what: "held high, pulled up fast", y: 100, vx: 0, vy: -3500, target: { stretch: 1.38, tilt: 0 } },
    { what: "held high, swung right", y: 100, vx: 3500, vy: 0, target: { stretch: 1.12, tilt: -0.28 } },
    { what: "held within 4 px of the floor", y: floor - 3, vx: 3500, vy: -3500, target: { stretch: 1, tilt: 0 } },
  ])("$what", ({ y, vx, vy, target }) => {
    const result = squashTarget({ body: body({ y }), bounds, vx, vy });
    expect(result.stretch).toBeCloseTo(target.stretch);
    expect(result.tilt).toBeCloseTo(target.tilt);
  });
});

describe("throws, spins and the squash gesture", () => {
  const samples = (points: [number, number, number][]) => points.map(([x, y, t]) => ({ x, y, t }));

  it.each([
    {
      what: "a fast throw is clamped",
      points: [
        [0, 0, 150],
        [100, -100, 200],
      ],
      expected: { vx: 1200, vy: -1400 },
    },
    {
      what: "an even throw",
      points: [
        [0, 0, 150],
        [10, 5, 200],
      ],
      expected: { vx: 200, vy: 100 },
    },
    {
      what: "only the last 100 ms count",
      points: [
        [0, 0, 0],
        [500, 0, 150],
        [510, 0, 200],
      ],
      expected: { vx: 200, vy: 0 },
    },
    { what: "a single sample", points: [[0, 0, 200]], expected: null },
    {
      what: "samples too close in time",
      points: [
        [0, 0, 196],
        [5, 0, 200],
      ],
      expected: null,
    },
  ] as const)("$what", ({ points, expected }) => {
    expect(throwVelocity(samples(points.map((p) => [...p])), 200)).toEqual(expected);
  });

  it.each([
    {
      what: "fast flick right",
      points: [
        [0, 0, 150],
        [60, 5, 200],
      ],
      expected: 1,
    },
    {
      what: "fast flick left",
      points: [
        [100, 0, 150],
        [40, 0, 200],
      ],
      expected: -1,
    },
    {
      what: "too short",
      points: [
        [0, 0, 190],
        [20, 0, 200],
      ],
      expected: null,
    },
    {
      what: "too slow",
      points: [
        [0, 0, 100],
        [60, 0, 200],
      ],
      expected: null,
    },
    {
      what: "too steep",
      points: [
        [0, 0, 150],
        [60, 30, 200],
      ],
      expected: null,
    },
  ] as const)("spin: $what", ({ points, expected }) => {
    expect(spinDirection(samples(points.map((p) => [...p])), 200)).toBe(expected);
  });

  it.each([
    { what: "straight down from the floor", bodyY: floor, to: { x: 10, y: 40 }, squash: true },
    { what: "from 10 px above the floor", bodyY: floor - 10, to: { x: 0, y: 40 }, squash: false },
    { what: "not far enough", bodyY: floor, to: { x: 0, y: 31 }, squash: false },
    { what: "too slanted", bodyY: floor, to: { x: 30, y: 40 }, squash: false },
  ])("squash gesture: $what", ({ bodyY, to, squash }) => {
    expect(isSquashGesture({ x: 0, y: 0, bodyY }, to, bounds)).toBe(squash);
  });
});

describe("the window around the body", () => {
  const geometry: Geometry = { scale: 2, origin: { x: 100, y: 0 }, anchor: { left: 2, top: 2 }, bounds };

  it("maps the body to the window and back on a double-density monitor", () => {
    const position = windowFromBody({ x: 300, y: 200 }, geometry);
    expect(position).toEqual({ x: 696, y: 396 });
    expect(bodyFromWindow(position, geometry)).toEqual({ x: 300, y: 200 });
  });

  it("is the avatar window at rest and grows for a stretched, tilted body", () => {
    expect(windowAroundBody({ x: 300, y: 200 }, RESTING_SQUASH)).toEqual({
      anchor: { left: 2, top: 2 },
      size: { width: 128, height: 148 },
    });
    const stretched = windowAroundBody({ x: 300, y: 200 }, { ...RESTING_SQUASH, stretch: 1.4, tilt: 0.28 });
    expect(stretched.size.height).toBeGreaterThan(148);
    expect(stretched.size.width).toBeGreaterThan(128);
    // a body at the work area's left edge cannot have the window start left of it
    expect(windowAroundBody({ x: 0, y: 0 }, { ...RESTING_SQUASH, stretch: 1.4, tilt: 0.28 }).anchor).toEqual({
      left: 0,
      top: 0,
    });
  });
});

describe("a body at rest", () => {
  const standing: Body = { x: 10, y: 600, vx: 0, vy: 0, direction: 1, grounded: true };
  it.each<[string, Body, Squash, boolean, boolean]>([
    ["stands still on the floor", standing, RESTING_SQUASH, false, true],
    ["walking is not at rest", standing, RESTING_SQUASH, true, false],
    ["sliding to a stop is not", { ...standing, vx: 3 }, RESTING_SQUASH, false, false],
    ["in the air is not", { ...standing, grounded: false }, RESTING_SQUASH, false, false],
    ["still wobbling after a landing is not", standing, { ...RESTING_SQUASH, stretchVelocity: -0.4 }, false, false],
    ["a wobble settled below a thousandth is", standing, { ...RESTING_SQUASH, stretch: 1.0004 }, false, true],
  ])("%s", (_, body, squash, walking, resting) => {
    expect(isAtRest(body, squash, walking)).toBe(resting);
  });

  it("comes to rest after a drop from the top", () => {
    const bounds = { width: 1600, height: 900, bodyWidth: 124, bodyHeight: 144 };
    let body: Body = { x: 100, y: 0, vx: 0, vy: 0, direction: 1, grounded: false };
    let squash = RESTING_SQUASH;
    let frames = 0;
    while (!isAtRest(body, squash, false) && frames < 600) {
      const step = stepBody(body, bounds, 1 / 60, false);
      body = step.body;
      squash = stepSquash(kickOnLanding(squash, step.landingSpeed), squashTarget(null), 1 / 60);
      frames += 1;
    }
    expect(frames).toBeLessThan(600);
    expect(body.y).toBe(floorOf(bounds));
  });
});
