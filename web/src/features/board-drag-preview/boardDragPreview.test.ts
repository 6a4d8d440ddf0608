import { describe, expect, it } from "vitest";
import { inPagePreviewPosition } from "./boardDragPreview";

describe("the page's preview", () => {
  it("is held by the pointer and kept inside the page", () => {
    const page = { width: 1000, height: 700 };
    expect(inPagePreviewPosition({ x: 500, y: 300 }, page)).toEqual({ x: 370, y: 276 });
    expect(inPagePreviewPosition({ x: 20, y: 5 }, page)).toEqual({ x: 0, y: 0 });
    expect(inPagePreviewPosition({ x: 1200, y: 900 }, page)).toEqual({ x: 740, y: 540 });
  });
});
