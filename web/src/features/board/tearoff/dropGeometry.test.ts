import { describe, expect, it } from "vitest";
import { GLOBAL_BOARD, WINDOW_LIVE_MS, type BoardWindowsState } from "./boardWindowsState";
import { dropCandidates, dropPagePoint, frameContains, newWindowPosition, tabDropTarget } from "./dropGeometry";

const NOW = 5_000_000;

describe("where a dragged board lands", () => {
  const frame = { x: 100, y: 50, width: 800, height: 600 };
  it.each([
    { point: { x: 100, y: 50 }, inside: true },
    { point: { x: 899, y: 649 }, inside: true },
    { point: { x: 900, y: 300 }, inside: false },
    { point: { x: 300, y: 650 }, inside: false },
    { point: { x: 99, y: 300 }, inside: false },
  ])("a window's frame holds $point: $inside", ({ point, inside }) => {
    expect(frameContains(frame, point)).toBe(inside);
  });

  it("tries the main window first, then the live windows, never the dragging one", () => {
    const state: BoardWindowsState = {
      windows: {
        main: { title: "Finestra principale", seen: NOW },
        "board-a": { title: "A", seen: NOW - 10 },
        "board-old": { title: "Old", seen: NOW - WINDOW_LIVE_MS },
        "board-new": { title: "New", seen: NOW, ready: false },
        "board-b": { title: "B", seen: NOW },
      },
      boards: { global: { ...GLOBAL_BOARD, owner: "board-a" } },
    };
    expect(dropCandidates(state, "board-b", NOW)).toEqual(["main", "board-a"]);
    expect(dropCandidates(state, "main", NOW)).toEqual(["board-a", "board-b"]);
  });

  it("opens a new window centred on the pointer, its top 24 px above it", () => {
    expect(newWindowPosition({ x: 1000.6, y: 300.4 })).toEqual({ x: 361, y: 276 });
  });

  it("puts a tab before the first other tab whose centre is right of the point", () => {
    const tabs = [
      { id: "a", centerX: 50 },
      { id: "b", centerX: 150 },
      { id: "c", centerX: 250 },
    ];
    expect(tabDropTarget(tabs, "c", 10)).toBe("a");
    expect(tabDropTarget(tabs, "a", 120)).toBe("b");
    expect(tabDropTarget(tabs, "a", 60)).toBe("b");
    expect(tabDropTarget(tabs, "b", 300)).toBeNull();
  });

  it("follows the native pointer's travel once polled, else the pointer events'", () => {
    const drag = { viewportStart: { x: 40, y: 10 }, start: { x: 1040, y: 510 }, origin: { x: 1041, y: 512 } };
    expect(dropPagePoint(drag, { x: 0, y: 0 }, { x: 1141, y: 532 })).toEqual({ x: 140, y: 30 });
    expect(dropPagePoint({ ...drag, origin: null }, { x: 1100, y: 520 }, { x: 5, y: 5 })).toEqual({ x: 100, y: 20 });
    expect(dropPagePoint(drag, { x: 1100, y: 520 }, null)).toEqual({ x: 100, y: 20 });
  });
});
