import { describe, expect, it } from "vitest";
import { keptShift } from "./keptLayer";

describe("the kept layer's copy shift", () => {
  const place = { x: 100.5, y: -20, marginX: 640, marginY: 360 };
  it.each([
    ["the same offset", 100.5, -20, [1, 1], [640, 360]],
    ["content moved right and down (texel rows count upwards)", 137.5, -8, [1, 1], [603, 372]],
    ["content moved left and up", 0.5, -100, [1, 1], [740, 280]],
    ["twice the pixels per CSS pixel", 120.5, -10, [0.5, 0.5], [600, 380]],
    ["a fraction of a pixel, to the nearest", 100.9, -20.4, [1, 1], [640, 360]],
    ["at the margin", 740.5, 340, [1, 1], [0, 720]],
  ] as const)("%s", (_, x, y, cssPerDevice, shift) => {
    expect(keptShift(place, x, y, [...cssPerDevice])).toEqual(shift);
  });

  it.each([
    ["past the right margin", 741.5, -20],
    ["past the top margin", 100.5, -381],
  ])("is none %s", (_, x, y) => {
    expect(keptShift(place, x, y, [1, 1])).toBeNull();
  });
});
