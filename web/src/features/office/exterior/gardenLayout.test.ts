import { describe, expect, it } from "vitest";
import { forestTrees, gardenLayout, gardenSeats, hashNoise } from "./gardenLayout";

const rooms = [
  { id: "b", x: 600, y: 0, w: 600, h: 500 },
  { id: "a", x: 0, y: 0, w: 600, h: 500 },
];

describe("the exterior", () => {
  it("hashes integers to the same numbers in [0, 1) every time", () => {
    const values = [hashNoise(0, 0, 0), hashNoise(3, -7, 21), hashNoise(2 ** 20, 5, 11)];
    expect(values.every((value) => value >= 0 && value < 1)).toBe(true);
    expect([hashNoise(0, 0, 0), hashNoise(3, -7, 21), hashNoise(2 ** 20, 5, 11)]).toEqual(values);
    expect(hashNoise(1, 0, 0)).not.toBe(hashNoise(0, 1, 0));
  });

  it("gives the same garden and forest for the same rooms in any order", () => {
    const first = gardenLayout(rooms);
    const again = gardenLayout([...rooms].reverse());
    expect(again).toEqual(first);
    expect(forestTrees([...rooms].reverse(), again)).toEqual(forestTrees(rooms, first));
    expect(first.props.filter((prop) => prop.kind === "pergola")).toHaveLength(1);
    expect(first.props.filter((prop) => prop.kind === "bikes")).toHaveLength(1);
  });

  it("puts no pergola or bike stand without a free wall long enough, and nothing without rooms", () => {
    const small = gardenLayout([{ id: "s", x: 0, y: 0, w: 300, h: 300 }]);
    expect(small.props.some((prop) => prop.kind === "pergola" || prop.kind === "bikes")).toBe(false);
    expect(gardenLayout([])).toEqual({ surfaces: [], props: [], pads: [], paths: [] });
    expect(forestTrees([], gardenLayout([]))).toEqual([]);
  });

  it("keeps props and trees off the rooms, and seats two on every bench", () => {
    const layout = gardenLayout(rooms);
    const inRoom = (x: number, y: number) =>
      rooms.some((room) => x >= room.x && x <= room.x + room.w && y >= room.y && y <= room.y + room.h);
    expect(layout.props.some((prop) => inRoom(prop.x, prop.y))).toBe(false);
    expect(forestTrees(rooms, layout).some((tree) => inRoom(tree.x, tree.y))).toBe(false);
    const benches = layout.props.filter((prop) => prop.kind === "bench").length;
    expect(gardenSeats(layout.props.filter((prop) => prop.kind === "bench"))).toHaveLength(2 * benches);
  });
});
