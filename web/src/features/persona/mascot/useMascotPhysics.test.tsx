import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TobbinWindowController, type WindowOps } from "../window/tobbinWindow";
import type { Area, Point, Size } from "../window/placement";
import { useMascotPhysics } from "./useMascotPhysics";

/**
 * A persona window standing just above the floor of a 1600 x 1000 work area, counting its frame reads; a
 * new work area is announced to the listeners as the shell does.
 */
function fakeWindow() {
  const state = {
    position: { x: 700, y: 836 } as Point,
    size: { width: 128, height: 148 } as Size,
    reads: 0,
    moves: [] as Point[],
  };
  let area: Area = { x: 0, y: 0, width: 1600, height: 1000 };
  const listeners = new Set<() => void>();
  const ops: WindowOps = {
    outerPosition: async () => state.position,
    innerSize: async () => state.size,
    frame: async () => {
      state.reads += 1;
      return { ...state.position, ...state.size, scaleFactor: 1, workArea: area };
    },
    workArea: async () => area,
    onWorkAreaChange: async (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setMinSize: async () => undefined,
    setMaxSize: async () => undefined,
    setSize: async (size) => void (state.size = size),
    setPosition: async (position) => {
      state.position = position;
      state.moves.push(position);
    },
    show: async () => undefined,
    hide: async () => undefined,
    focus: async () => undefined,
  };
  const moveWorkArea = (next: Area, announced = true) => {
    area = next;
    if (announced) for (const listener of listeners) listener();
  };
  return { ops, state, moveWorkArea, listeners };
}

const noEvents = { onSpin() {}, onSquash() {}, onClick() {}, onInteraction() {} };

async function personaWindow() {
  const window = fakeWindow();
  const controller = new TobbinWindowController(
    window.ops,
    () => ({ width: 420, height: 720 }),
    () => undefined,
  );
  await controller.request({ open: false, visible: true });
  return { window, controller, element: { current: document.createElement("div") } };
}

/** A mascot that settled on the floor and has been walking for half a second. */
async function walkingMascot() {
  const { window, controller, element } = await personaWindow();
  const { rerender } = renderHook(
    ({ walking }) => useMascotPhysics(controller, element, { enabled: true, walking }, noEvents),
    { initialProps: { walking: false } },
  );
  await vi.advanceTimersByTimeAsync(3_000);
  rerender({ walking: true });
  await vi.advanceTimersByTimeAsync(500);
  return { window, rerender };
}

describe("the mascot's body between display frames", () => {
  beforeEach(() => {
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance", "Date"],
    });
  });
  afterEach(() => vi.useRealTimers());

  it("at rest asks for no animation frames, runs no timer and reads no frame until the shell tells of a new work area", async () => {
    const { window, controller, element } = await personaWindow();
    const frames = vi.spyOn(globalThis, "requestAnimationFrame");
    const { unmount } = renderHook(() =>
      useMascotPhysics(controller, element, { enabled: true, walking: false }, noEvents),
    );

    // it falls the few pixels to the floor and settles
    await vi.advanceTimersByTimeAsync(3_000);
    expect(window.state.position.y).toBe(1000 - 144 - 2);
    const framesAtRest = frames.mock.calls.length;
    const readsAtRest = window.state.reads;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(frames.mock.calls.length).toBe(framesAtRest);
    expect(window.state.reads).toBe(readsAtRest);
    expect(vi.getTimerCount()).toBe(0);

    // the same work area announced again: read, nothing re-placed, still at rest
    window.moveWorkArea({ x: 0, y: 0, width: 1600, height: 1000 });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(window.state.reads).toBe(readsAtRest + 1);
    expect(frames.mock.calls.length).toBe(framesAtRest);

    // a panel takes the bottom 40 px: the read re-places the body, which falls onto the new floor
    window.moveWorkArea({ x: 0, y: 0, width: 1600, height: 960 });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(frames.mock.calls.length).toBeGreaterThan(framesAtRest);
    expect(window.state.position.y).toBe(960 - 144 - 2);

    unmount();
    expect(window.listeners.size).toBe(0);
  });

  it("reads a work area changed while it moves at its next step", async () => {
    const { window } = await walkingMascot();
    const movesBefore = window.state.moves.length;
    window.moveWorkArea({ x: 0, y: 0, width: 1600, height: 960 });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(window.state.position.y).toBe(960 - 144 - 2);
    expect(window.state.moves.length).toBeGreaterThan(movesBefore);
  });

  it("walks from a timer: the window steps 2 px at a time at the walking speed, with no animation frames", async () => {
    const { window, rerender } = await walkingMascot();
    const frames = vi.spyOn(globalThis, "requestAnimationFrame");
    const framesWalking = frames.mock.calls.length;
    const start = window.state.moves.length;
    await vi.advanceTimersByTimeAsync(2_000);
    expect(frames.mock.calls.length).toBe(framesWalking);
    const steps = window.state.moves.slice(start - 1);
    expect(steps.length - 1).toBeGreaterThanOrEqual(22);
    expect(steps.length - 1).toBeLessThanOrEqual(25);
    expect(steps.at(-1)!.x - steps[0].x).toBeCloseTo(48, -1);
    for (let i = 1; i < steps.length; i += 1) {
      expect(steps[i].x - steps[i - 1].x).toBeGreaterThanOrEqual(1);
      expect(steps[i].x - steps[i - 1].x).toBeLessThanOrEqual(3);
      expect(steps[i].y).toBe(steps[0].y);
    }

    // the walk ends: the body stops where it is and rests
    rerender({ walking: false });
    await vi.advanceTimersByTimeAsync(1_000);
    const stoppedAt = window.state.position;
    const framesStopped = frames.mock.calls.length;
    await vi.advanceTimersByTimeAsync(3_000);
    expect(window.state.position).toEqual(stoppedAt);
    expect(frames.mock.calls.length).toBe(framesStopped);
  });
});
