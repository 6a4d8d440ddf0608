import { describe, expect, it } from "vitest";
import {
  cancelGesture,
  clear,
  endGesture,
  extendGesture,
  hasDraft,
  newDrawing,
  shared,
  startGesture,
  undo,
  withSnapshot,
  type Drawing,
  type Point,
} from "./annotations";
import type { Stroke } from "./sessionSnapshot";

const line = (color: string, ...points: Point[]): Stroke => ({ color, width: 0.006, points });
const gesture = (drawing: Drawing, tool: "pen" | "highlighter" | "eraser", points: Point[], aspect = 1) => {
  let next = startGesture(drawing, tool, points[0], "#bd5b46", 0.006, aspect);
  for (const point of points.slice(1)) next = extendGesture(next, point, aspect);
  return endGesture(next);
};

describe("drawing on an image", () => {
  it("keeps a pen stroke's points only a minimal step apart, and a highlighter translucent and four times wider", () => {
    const pen = gesture(newDrawing([], 3), "pen", [
      { x: 0.1, y: 0.1 },
      { x: 0.1005, y: 0.1 },
      { x: 0.2, y: 0.1 },
    ]);
    expect(pen.strokes).toEqual([line("#bd5b46", { x: 0.1, y: 0.1 }, { x: 0.2, y: 0.1 })]);
    expect(pen.history).toHaveLength(1);
    const marker = gesture(newDrawing([], 3), "highlighter", [{ x: 0.5, y: 0.5 }]);
    expect(marker.strokes[0]).toMatchObject({ color: "#bd5b4666", width: 0.024 });
  });

  it("erases strokes near the pointer's path, measured with the image's proportions", () => {
    const strokes = [
      line("a", { x: 0.1, y: 0.5 }, { x: 0.9, y: 0.5 }),
      line("b", { x: 0.1, y: 0.9 }, { x: 0.9, y: 0.9 }),
    ];
    // Crossing the first line between two of its points removes it alone.
    const crossed = gesture(newDrawing(strokes, 1), "eraser", [
      { x: 0.5, y: 0.3 },
      { x: 0.5, y: 0.7 },
    ]);
    expect(crossed.strokes.map((stroke) => stroke.color)).toEqual(["b"]);
    // 0.03 of the height is 0.015 of the width on an image twice as wide as tall: within reach there, not on a square one.
    const near = [{ x: 0.5, y: 0.53 }];
    expect(gesture(newDrawing(strokes, 1), "eraser", near, 2).strokes).toHaveLength(1);
    expect(gesture(newDrawing(strokes, 1), "eraser", near, 1).strokes).toHaveLength(2);
  });

  it("adds no history for a gesture that changed nothing, and cancel, undo and clear restore what was before", () => {
    const base = newDrawing([line("a", { x: 0.1, y: 0.1 })], 1);
    expect(gesture(base, "eraser", [{ x: 0.9, y: 0.9 }]).history).toEqual([]);
    const drawn = gesture(base, "pen", [{ x: 0.5, y: 0.5 }]);
    expect(undo(drawn).strokes).toEqual(base.strokes);
    expect(cancelGesture(startGesture(base, "pen", { x: 0.3, y: 0.3 }, "#000", 0.006, 1)).strokes).toEqual(
      base.strokes,
    );
    const cleared = clear(drawn);
    expect(cleared.strokes).toEqual([]);
    expect(undo(cleared).strokes).toEqual(drawn.strokes);
  });

  it("shares into the next revision, and a colleague's newer revision waits while a draft is open", () => {
    const theirs = [line("theirs", { x: 0.2, y: 0.2 })];
    expect(withSnapshot(newDrawing([], 1), theirs, 2, false)).toEqual({
      drawing: newDrawing(theirs, 2),
      behind: false,
    });
    const draft = gesture(newDrawing([], 1), "pen", [{ x: 0.5, y: 0.5 }]);
    expect(hasDraft(draft)).toBe(true);
    expect(withSnapshot(draft, theirs, 2, false)).toEqual({ drawing: draft, behind: true });
    expect(withSnapshot(newDrawing([], 1), theirs, 2, true).behind).toBe(true);
    const saved = shared(draft);
    expect([saved.baseRevision, hasDraft(saved), saved.history]).toEqual([2, false, []]);
    expect(withSnapshot(saved, draft.strokes, 2, false)).toEqual({ drawing: saved, behind: false });
  });
});
