import { describe, expect, it } from "vitest";
import { barHeight, pushLevel, smoothLevel } from "./levelMeter";

describe("the dictation level meter", () => {
  it("rises quickly, falls slowly and clamps its input", () => {
    expect(smoothLevel(0, 1)).toBeCloseTo(0.65);
    expect(smoothLevel(1, 0)).toBeCloseTo(0.75);
    expect(smoothLevel(0, 0.25)).toBeCloseTo(0.5 * 0.65);
    expect(smoothLevel(0, 7)).toBeCloseTo(0.65);
    expect(smoothLevel(0.5, -1)).toBeCloseTo(0.375);
  });

  it("rolls seven bars, the oldest leaving first, each at least a tenth high", () => {
    expect(pushLevel([1, 2, 3, 4, 5, 6, 7], 8)).toEqual([2, 3, 4, 5, 6, 7, 8]);
    expect(barHeight(0)).toBeCloseTo(0.1);
    expect(barHeight(1)).toBeCloseTo(1);
  });
});
