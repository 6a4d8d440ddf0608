import { describe, expect, it } from "vitest";
import { litRoomIds, type LitRoomsInput } from "./litRooms";

const rooms = [
  { id: "a", x: 0, y: 0, w: 400, h: 300 },
  { id: "b", x: 400, y: 0, w: 400, h: 300 },
  { id: "c", x: 0, y: 300, w: 400, h: 300 },
];
const base: LitRoomsInput = { rooms, ownRoomId: null, walker: null, othersRoomIds: [] };

describe("lit rooms", () => {
  it.each<[string, Partial<LitRoomsInput>, string[]]>([
    ["nobody anywhere", {}, []],
    ["the user's own room", { ownRoomId: "b" }, ["b"]],
    [
      "the room the walking avatar stands in, instead of the user's own",
      { ownRoomId: "a", walker: { x: 500, y: 100 } },
      ["b"],
    ],
    ["the user's own room while walking outside every room", { ownRoomId: "a", walker: { x: 900, y: 900 } }, ["a"]],
    ["rooms where others are, in the floor's order", { othersRoomIds: ["c", null, "a", "c"] }, ["a", "c"]],
    ["someone in a room no longer on the floor", { othersRoomIds: ["gone"] }, []],
  ])("%s", (_name, input, expected) => {
    expect(litRoomIds({ ...base, ...input })).toEqual(expected);
  });
});
