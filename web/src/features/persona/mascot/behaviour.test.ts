import { describe, expect, it } from "vitest";
import {
  addGesturePoint,
  followStroke,
  isCircle,
  isZigZag,
  lookToward,
  pickIdleAction,
  type Point,
  type Stroke,
} from "./behaviour";

describe("idle actions", () => {
  it.each([
    { random: 0, busy: false, walking: true, action: "walk" },
    { random: 0.31, busy: false, walking: true, action: "walk" },
    { random: 0.33, busy: false, walking: true, action: "turn" },
    { random: 0.99, busy: false, walking: true, action: "sleep" },
    // without walking the weights are scaled to what is left
    { random: 0, busy: false, walking: false, action: "turn" },
    { random: 0.5, busy: false, walking: false, action: "wave" },
    { random: 0, busy: true, walking: false, action: "wave" },
    { random: 0.5, busy: true, walking: true, action: "stretch" },
    { random: 0.8, busy: true, walking: true, action: "turn" },
  ] as const)("$random busy=$busy walking=$walking → $action", ({ random, busy, walking, action }) => {
    expect(pickIdleAction(random, busy, walking)).toBe(action);
  });

  it("a busy mascot never sleeps or walks", () => {
    const picked = new Set(Array.from({ length: 100 }, (_, i) => pickIdleAction(i / 100, true, true)));
    expect([...picked].sort()).toEqual(["stretch", "turn", "wave"]);
  });
});

describe("head tracking", () => {
  it.each([
    { dx: 0, dy: 0, look: { rotateX: 0, rotateY: 0 } },
    { dx: 260, dy: -180, look: { rotateX: 4.5, rotateY: -8 } },
    { dx: -5000, dy: 5000, look: { rotateX: -9, rotateY: 16 } },
    { dx: 1, dy: 1, look: { rotateX: 0, rotateY: 0 } },
  ])("pointer at ($dx, $dy)", ({ dx, dy, look }) => {
    const result = lookToward(dx, dy);
    expect(result).toEqual(look);
    expect(Object.is(result.rotateX, -0)).toBe(false);
  });
});

const circle = (points: number, turns: number, radius = 60): Point[] =>
  Array.from({ length: points }, (_, i) => {
    const angle = (i / (points - 1)) * turns * 2 * Math.PI;
    return { x: 200 + radius * Math.cos(angle), y: 200 + radius * Math.sin(angle) };
  });

const zigZag = (strokes: number, width = 100, height = 10): Point[] => {
  const path: Point[] = [];
  for (let i = 0; i <= strokes; i += 1) path.push({ x: i % 2 === 0 ? 0 : width, y: (i % 3) * (height / 2) });
  return path;
};

describe("game gestures", () => {
  it.each([
    { what: "a circle of 15 points", path: circle(15, 1), circle: false },
    { what: "a circle of 16 points", path: circle(16, 1), circle: true },
    { what: "a circle drawn twice round", path: circle(60, 2), circle: true },
    { what: "half a circle", path: circle(30, 0.5), circle: false },
    { what: "a small circle", path: circle(30, 1, 30), circle: false },
    { what: "a zig-zag", path: zigZag(8), circle: false },
  ])("circle: $what", ({ path, circle: expected }) => {
    expect(isCircle(path)).toBe(expected);
  });

  it.each([
    { what: "six strokes", path: zigZag(6), zigZag: true },
    { what: "five strokes", path: zigZag(5), zigZag: false },
    { what: "too tall", path: zigZag(8, 100, 60), zigZag: false },
    { what: "too narrow", path: zigZag(8, 80), zigZag: false },
    { what: "a circle", path: circle(60, 2), zigZag: false },
  ])("zig-zag: $what", ({ path, zigZag: expected }) => {
    expect(isZigZag(path)).toBe(expected);
  });

  it("samples points 5 px apart, at most 300, within 4 s of the press", () => {
    let path: Point[] = [];
    path = addGesturePoint(path, { x: 0, y: 0 }, 0);
    path = addGesturePoint(path, { x: 3, y: 0 }, 10);
    path = addGesturePoint(path, { x: 6, y: 0 }, 20);
    expect(path).toHaveLength(2);
    expect(addGesturePoint(path, { x: 50, y: 0 }, 4001)).toBe(path);
    const full = Array.from({ length: 300 }, (_, i) => ({ x: i * 10, y: 0 }));
    expect(addGesturePoint(full, { x: 5000, y: 0 }, 100)).toHaveLength(300);
  });
});

describe("petting", () => {
  /** Moves the pointer left and right, 20 px at a time, every 100 ms from `from`. */
  function stroke(from: number, moves: number, lastPettedAt: number | null) {
    let state: Stroke | null = null;
    let pettedAt: number | null = null;
    for (let i = 0; i < moves; i += 1) {
      const now = from + i * 100;
      const result = followStroke(state, i % 2 === 0 ? 100 : 120, now, pettedAt ?? lastPettedAt);
      state = result.stroke;
      if (result.petted) pettedAt = now;
    }
    return pettedAt;
  }

  it("thanks after three reversals and half a second, once per 15 s", () => {
    const first = stroke(0, 6, null);
    expect(first).toBe(500);
    expect(stroke(2000, 10, first)).toBeNull();
    expect(stroke(16_000, 10, first)).not.toBeNull();
  });

  it("needs at least 500 ms of stroking and ignores tiny moves", () => {
    let state: Stroke | null = null;
    let petted = false;
    for (const [x, t] of [
      [100, 0],
      [120, 50],
      [100, 100],
      [120, 150],
      [100, 200],
    ]) {
      const result = followStroke(state, x, t, null);
      state = result.stroke;
      petted ||= result.petted;
    }
    expect(petted).toBe(false);
    const tiny = followStroke({ startedAt: 0, lastX: 100, direction: 1, reversals: 2 }, 97, 900, null);
    expect(tiny.petted).toBe(false);
  });
});
