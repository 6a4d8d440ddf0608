import { describe, expect, it, vi } from "vitest";
import { TobbinWindowController, type WindowOps } from "./tobbinWindow";
import type { Area, Point, Size } from "./placement";

/** A window on a 1600 x 1000 work area that records what it was asked to do. */
function fakeWindow(start: Point = { x: 1456, y: 836 }, area: Area | null = { x: 0, y: 0, width: 1600, height: 1000 }) {
  const state = { position: start, size: { width: 128, height: 148 } as Size, visible: false };
  const log: string[] = [];
  const ops: WindowOps = {
    outerPosition: async () => state.position,
    innerSize: async () => state.size,
    frame: async () => ({ ...state.position, ...state.size, scaleFactor: 1, workArea: area }),
    workArea: async () => area,
    onWorkAreaChange: async () => () => undefined,
    setMinSize: async (size) => void log.push(`min ${size.width}x${size.height}`),
    setMaxSize: async (size) => void log.push(size ? `max ${size.width}x${size.height}` : "max none"),
    setSize: async (size) => {
      state.size = size;
      log.push(`size ${size.width}x${size.height}`);
    },
    setPosition: async (position) => {
      state.position = position;
      log.push(`at ${position.x},${position.y}`);
    },
    show: async () => {
      state.visible = true;
      log.push("show");
    },
    hide: async () => {
      state.visible = false;
      log.push("hide");
    },
    focus: async () => void log.push("focus"),
  };
  return { ops, state, log };
}

const chatSize = () => ({ width: 420, height: 720 });

describe("the persona window's modes", () => {
  it("opens the chat around the mascot and closes it back above the chat", async () => {
    const window = fakeWindow();
    const controller = new TobbinWindowController(window.ops, chatSize, () => undefined);
    await controller.request({ open: false, visible: true });
    expect(window.state).toMatchObject({ position: { x: 1456, y: 836 }, visible: true });
    await controller.request({ open: true, visible: true });
    expect(window.state).toMatchObject({ position: { x: 1164, y: 264 }, size: { width: 420, height: 720 } });
    expect(window.log.slice(-2)).toEqual(["show", "focus"]);
    await controller.request({ open: false, visible: true });
    expect(window.state).toMatchObject({ position: { x: 1310, y: 236 }, size: { width: 128, height: 148 } });
    await controller.request({ open: false, visible: false });
    expect(window.state.visible).toBe(false);
  });

  it("a game covers the work area, lends nothing to the physics, and puts the mascot back where it stood", async () => {
    const window = fakeWindow({ x: 700, y: 800 }, { x: 0, y: 32, width: 1600, height: 968 });
    const controller = new TobbinWindowController(window.ops, chatSize, () => undefined);
    await controller.request({ open: false, visible: true });
    const standing = window.state.position;
    await controller.request({ open: false, visible: true, game: true });
    expect(window.state).toMatchObject({ position: { x: 0, y: 32 }, size: { width: 1600, height: 968 } });
    expect(window.log.slice(-2)).toEqual(["show", "focus"]);
    expect(await controller.acquireMover()).toBeNull();
    await controller.request({ open: false, visible: true });
    expect(window.state).toMatchObject({ position: standing, size: { width: 128, height: 148 } });
    expect(await controller.acquireMover()).not.toBeNull();
  });

  it("carries out only the newest of two quick requests", async () => {
    const window = fakeWindow();
    const controller = new TobbinWindowController(window.ops, chatSize, () => undefined);
    const first = controller.request({ open: true, visible: true });
    const second = controller.request({ open: false, visible: false });
    await Promise.all([first, second]);
    expect(window.log).toEqual(["hide"]);
  });

  it("without a work area the request fails and is logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const window = fakeWindow(undefined, null);
    const controller = new TobbinWindowController(window.ops, chatSize, () => undefined);
    await controller.request({ open: true, visible: true });
    expect(window.state.visible).toBe(false);
    expect(String(error.mock.calls[0]?.[1])).toContain("Monitor di Tobbin non disponibile");
  });

  it("lends the window to the physics only while settled in avatar mode", async () => {
    const window = fakeWindow();
    const controller = new TobbinWindowController(window.ops, chatSize, () => undefined);
    expect(await controller.acquireMover()).toBeNull();
    await controller.request({ open: false, visible: true });
    const mover = await controller.acquireMover();
    expect(mover?.frame).toMatchObject({ x: 1456, y: 836, width: 128, height: 148, scaleFactor: 1 });
    expect(await mover?.move({ x: 1400, y: 800 }, { width: 128, height: 148 })).toBe(true);
    expect(window.state.position).toEqual({ x: 1400, y: 800 });
    void controller.request({ open: true, visible: true });
    expect(await mover?.move({ x: 1300, y: 800 }, { width: 128, height: 148 })).toBe(false);
  });

  it("resizes the open chat in place, no smaller than its minimum, and stores the size", async () => {
    const window = fakeWindow();
    const stored: Size[] = [];
    const controller = new TobbinWindowController(window.ops, chatSize, (size) => stored.push(size));
    expect(await controller.resizeChat({ width: 500, height: 500 })).toBe(false);
    await controller.request({ open: true, visible: true });
    expect(await controller.resizeChat({ width: 200.4, height: 600.6 })).toBe(true);
    expect(window.state).toMatchObject({ position: { x: 1164, y: 264 }, size: { width: 336, height: 601 } });
    expect(stored).toEqual([{ width: 336, height: 601 }]);
  });
});
