import { describe, expect, it } from "vitest";
import { horizonMaskHeight } from "./horizonMask";

const rooms = [{ x: 0, y: 0, w: 1000, h: 700 }];

describe("the horizon mask", () => {
  it.each<[string, number, number]>([
    // The landscape reaches 2800 beyond the rooms: its far corner, seen from a camera south-east of them, is (-2800, -2800).
    ["far edge on the page", 200, 312],
    ["far edge above the page, more than 112 up", -500, 0],
    ["far edge low on a short page", 900, 600],
  ])("%s", (_name, edgeY, expected) => {
    const toPageY = (x: number, y: number) => (x === -2800 && y === -2800 ? edgeY : 10_000);
    expect(horizonMaskHeight(rooms, { x: 4000, y: 3000 }, toPageY, 600)).toBe(expected);
  });

  it("is none without rooms", () => {
    expect(horizonMaskHeight([], { x: 0, y: 0 }, () => 0, 600)).toBe(0);
  });
});
