import { describe, expect, it } from "vitest";
import { placePopover } from "./placePopover";

const container = { width: 1000, height: 800 };
const size = { width: 300, height: 200 };
const anchor = (x: number, y: number) => ({ x, y, width: 52, height: 74 });

describe("placePopover", () => {
  it.each([
    ["upper left opens down and right", anchor(100, 100), "bottom-right", { x: 160, y: 182 }],
    ["lower right opens up and left", anchor(800, 600), "top-left", { x: 492, y: 392 }],
    ["lower left near the bottom opens up", anchor(100, 700), "top-right", { x: 160, y: 492 }],
    ["upper right opens left", anchor(900, 50), "bottom-left", { x: 592, y: 132 }],
  ])("%s", (_label, from, corner, point) => {
    const placement = placePopover(from, size, container);
    expect(placement.corner).toBe(corner);
    expect({ x: placement.x, y: placement.y }).toEqual(point);
  });

  it("flips downwards when upwards would pass the top, and clamps a card taller than the room left", () => {
    expect(placePopover(anchor(100, 420), { width: 300, height: 280 }, container, 200)).toMatchObject({
      corner: "bottom-right",
      y: 502,
    });
    const tall = placePopover(anchor(100, 300), { width: 300, height: 620 }, { width: 1000, height: 600 }, 40);
    expect(tall.y).toBe(48);
  });
});
