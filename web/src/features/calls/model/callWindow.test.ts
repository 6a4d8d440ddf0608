import { describe, expect, it, vi } from "vitest";
import {
  compactWindowSize,
  preopenCallWindow,
  releaseCallWindow,
  takePreopenedWindow,
  tileSizeFor,
} from "./callWindow";

vi.mock("@/platform/shell/desktop", () => ({ isDesktopApp: () => true }));

describe("call cameras window sizes", () => {
  it.each([
    [2, { width: 344, height: 232 }],
    [4, { width: 680, height: 232 }],
    [0, { width: 176, height: 232 }],
  ])("a compact window for %i people is %j", (people, size) => {
    expect(compactWindowSize(people)).toEqual(size);
  });

  it.each([
    ["two people in 700 × 500", 700, 500, 2, 338],
    ["five people in 960 × 560, three across", 960, 560, 5, 240],
    ["a window too small for the smallest tile", 200, 150, 3, 96],
    ["no window size yet", 0, 500, 2, 160],
  ])("tiles for %s", (_case, width, height, people, tile) => {
    expect(tileSizeFor(width, height, people)).toBe(tile);
  });
});

describe("the call cameras window opened ahead", () => {
  it("is not opened again while a window is open, so a hosted strip is not reloaded away", () => {
    const opened: Array<{ closed: boolean; close(): void }> = [];
    const open = vi.spyOn(window, "open").mockImplementation(() => {
      const win = { closed: false, close: () => void (win.closed = true) };
      opened.push(win);
      return win as unknown as Window;
    });
    preopenCallWindow();
    const hosting = takePreopenedWindow();
    // The call grows into a group: the gesture asks for a window again.
    preopenCallWindow();
    expect(open).toHaveBeenCalledTimes(1);
    expect(takePreopenedWindow()).toBeNull();
    hosting?.close();
    preopenCallWindow();
    expect(open).toHaveBeenCalledTimes(2);
    open.mockRestore();
  });

  it("given back, is kept for a strip taking over in the same turn and closed otherwise", async () => {
    const state = { closed: false, close: () => void (state.closed = true) };
    const win = state as unknown as Window;
    releaseCallWindow(win);
    expect(takePreopenedWindow()).toBe(win);
    await Promise.resolve();
    expect(win.closed).toBe(false);
    releaseCallWindow(win);
    await Promise.resolve();
    expect(win.closed).toBe(true);
    expect(takePreopenedWindow()).toBeNull();
  });
});
