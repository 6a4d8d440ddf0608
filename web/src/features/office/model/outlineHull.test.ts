import { describe, expect, it } from "vitest";
import { convexHull, orderOutline, outlinePart, type PlanPoint } from "./outlineHull";

const rect = (x: number, y: number, w: number, h: number): PlanPoint[] => [
  { x, y },
  { x: x + w, y },
  { x: x + w, y: y + h },
  { x, y: y + h },
];
const extent = (points: PlanPoint[]) => {
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
};

describe("the outline of one part", () => {
  it("is the hull of its vertices, without repeats, inner or collinear points", () => {
    const points = [...rect(0, 0, 20, 10), ...rect(0, 0, 20, 10), { x: 5, y: 5 }, { x: 10, y: 0 }, { x: 20, y: 5 }];
    expect(convexHull(points)).toHaveLength(4);
    expect(extent(outlinePart(points, "#d8bc90", 48)!.points)).toEqual([0, 0, 20, 10]);
  });

  it.each<[string, PlanPoint[], number[] | null]>([
    ["a part of 36 square units shows", rect(0, 0, 9, 4), [0, -2, 9, 6]],
    ["a leg of 4 × 4 is left out", rect(0, 0, 4, 4), null],
    ["a flat part (a line seen from above) is left out", [...rect(0, 0, 40, 0)], null],
    ["a rail 4 thick is drawn 8 thick about its middle", rect(0, 10, 130, 4), [0, 8, 130, 16]],
    ["a screen 2 thick likewise", rect(-11, -1, 22, 2), [-11, -4, 11, 4]],
    ["a part under 1 thick keeps its thickness", rect(0, 0, 100, 0.5), [0, 0, 100, 0.5]],
    ["a part thin both ways is not stretched", rect(0, 0, 7.5, 7.5), [0, 0, 7.5, 7.5]],
    ["coordinates are rounded to a tenth", rect(0.04, 0.26, 10.03, 9.97), [0, 0.3, 10.1, 10.2]],
  ])("%s", (_, points, shown) => {
    const part = outlinePart(points, "#000000", 0);
    expect(part ? extent(part.points) : null).toEqual(shown);
  });

  it("orders parts by area, largest first, then the lowest top first", () => {
    const top = outlinePart(rect(0, 0, 100, 50), "top", 48)!;
    const low = outlinePart(rect(0, 0, 30, 30), "low", 20)!;
    const high = outlinePart(rect(0, 0, 30, 30), "high", 60)!;
    expect(orderOutline([high, low, top]).map((part) => part.color)).toEqual(["top", "low", "high"]);
  });
});
