import { expect, it } from "vitest";
import { listLeft, listWidth } from "./listPlacement";

it.each([
  ["a wide window", 1600, 384],
  ["a window narrower than the list and its margin", 380, 364],
])("the list's width in %s", (_, windowWidth, width) => {
  expect(listWidth(windowWidth, 16)).toBe(width);
});

it.each([
  ["centred under a field in the middle", { left: 600, width: 400 }, 1600, -192 + 200],
  ["moved right of a field near the left edge", { left: 20, width: 128 }, 460, 8 - 20],
  ["moved left of a field near the right edge", { left: 1400, width: 190 }, 1600, 1600 - 8 - 384 - 1400],
])("the list %s", (_, field, windowWidth, left) => {
  expect(listLeft(field, 384, windowWidth)).toBe(left);
});
