import { describe, expect, it } from "vitest";
import { createOfficeItem, type OfficeItem } from "../model/officeItems";
import type { OutlinePart } from "../model/outlineHull";
import { createFurnitureOutlines, measureOutline } from "./furnitureOutlines";

const bounds = (parts: OutlinePart[]) => {
  const points = parts.flatMap((part) => part.points);
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
};
const item = (type: OfficeItem["type"], options: Partial<OfficeItem> = {}): OfficeItem => ({
  ...createOfficeItem(type, 0, 0),
  ...options,
});

describe("furniture outlines from the built models", () => {
  it("draws a desk as its top first, with a chair at each seat", () => {
    const outline = measureOutline(item("desk", { w: 140, h: 78 }))!;
    expect(outline[0]).toMatchObject({ color: "#d8bc90", area: 140 * 78 });
    expect(bounds([outline[0]])).toEqual([-70, -39, 70, 39]);
    // two chairs on each long side, 8 beyond the edge: seats of 26 and their backs
    const chairs = outline.filter((part) => part.color === "#708e9c");
    expect(chairs.length).toBe(8);
    expect(bounds(chairs)).toEqual([-36.3, -60, 36.3, 62]);
    // the legs (4 × 4) are too small to show
    expect(outline.some((part) => part.area < 36)).toBe(false);
  });

  it.each<[string, OfficeItem, number[]]>([
    ["a bookcase", item("bookcase"), [-50, -16, 50, 16]],
    ["a bookcase turned a quarter", item("bookcase", { rotation: 90 }), [-16, -50, 16, 50]],
    ["a meeting table with its four chairs", item("meeting"), [-85, -85, 85, 87]],
    ["a plant of scale 1 (its foliage, ten-sided)", item("plant", { scale: 1 }), [-20.9, -22, 20.9, 22]],
  ])("%s", (_, shape, expected) => {
    expect(bounds(measureOutline(shape)!)).toEqual(expected);
  });

  it("measures a shape once, whatever the position, and keeps the newest shapes", () => {
    const outlines = createFurnitureOutlines(2);
    const first = outlines.outlineOf(item("cabinet"));
    expect(outlines.outlineOf(item("cabinet", { x: 400, y: 300 }))).toBe(first);
    expect(outlines.outlineOf(item("cabinet", { rotation: 90 }))).not.toBe(first);
    outlines.outlineOf(item("rug"));
    expect(outlines.outlineOf(item("cabinet"))).not.toBe(first);
    expect(outlines.outlineOf(item("today-tasks"))).toBeNull();
  });
});
