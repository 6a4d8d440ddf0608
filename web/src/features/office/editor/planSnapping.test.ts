import { describe, expect, it } from "vitest";
import type { OfficeItem } from "../model/officeItems";
import { proposeRoom, snapRoomMove, snapRoomResize } from "./planSnapping";

const room = (id: string, x: number, y: number, w = 400, h = 400) => ({ id, x, y, w, h });
const desk = (teamId: string, x: number, y: number): OfficeItem => ({
  id: `desk-${x}`,
  type: "desk",
  x,
  y,
  w: 140,
  h: 78,
  teamId,
});

describe("snapping rooms in the plan editor", () => {
  it("pulls a moved room edge to edge when it ends within one grid step of a neighbour", () => {
    const rooms = [room("a", 0, 0), room("b", 480, 30)];
    expect(snapRoomMove(rooms[1], rooms)).toMatchObject({ x: 400, y: 0 });
  });

  it("keeps the rounded position when no neighbour shares enough of an edge", () => {
    const rooms = [room("a", 0, 0), room("b", 460, 350)];
    expect(snapRoomMove(rooms[1], rooms)).toMatchObject({ x: 500, y: 400 });
  });

  it("grows a resized room to touch its right neighbour", () => {
    const rooms = [room("a", 0, 0), room("b", 500, 0)];
    expect(snapRoomResize({ ...rooms[0], w: 430 }, rooms, [])).toMatchObject({ w: 500, h: 400 });
  });

  it.each([
    ["a resize that would cut the furniture", room("a", 0, 0, 200, 400), true, "users.officeRoomLimits", false],
    ["a room beyond the plan's limits", room("a", 8100, 0), false, "users.officeRoomLimits", false],
    ["a move over a neighbour", room("a", 300, 0), false, "users.officeRoomOverlap", true],
    ["a move that keeps its furniture out of the check", room("a", 1000, 0), false, null, true],
  ] as const)("%s", (_, proposed, resize, message, previewed) => {
    const rooms = [room("a", 0, 0), room("b", 500, 0)];
    const items = [desk("a", 220, 100)];
    const proposal = proposeRoom(proposed, resize, rooms, items);
    expect(proposal.message).toBe(message);
    expect(proposal.room !== null).toBe(previewed);
  });
});
