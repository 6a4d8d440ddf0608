import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { roomDoors, type FloorRoom } from "../model/roomGeometry";
import { MURAL_REPEAT, muralDecoration, muralGeometry, muralPanels } from "./wallMurals";

const WALL = 10;
const room = (id: string, x: number, y: number, wallArtwork?: string): FloorRoom => ({
  id,
  x,
  y,
  w: 400,
  h: 300,
  ...(wallArtwork ? { wallArtwork } : {}),
});

describe("wall murals", () => {
  it.each([
    ["a decoration", "waves", "waves"],
    ["the editor's none", "none", null],
    ["no decoration", undefined, null],
    ["an unknown name", "graffiti", null],
  ])("shows for %s: %s", (_name, artwork, shown) => {
    expect(muralDecoration({ wallArtwork: artwork })).toBe(shown);
  });

  it("covers every side between the corners, and only the lintel over each door", () => {
    const rooms = [room("a", 0, 0, "waves"), room("b", 400, 0)];
    const doors = roomDoors(rooms).get("a")!;
    const panels = muralPanels(rooms[0], doors, WALL);
    for (const side of ["north", "west", "east", "south"] as const) {
      const own = panels.filter((panel) => panel.side === side);
      const length = side === "north" || side === "south" ? 400 : 300;
      expect(own.reduce((sum, panel) => sum + panel.to - panel.from, 0)).toBeCloseTo(length - WALL);
      for (const door of doors.filter((candidate) => candidate.side === side)) {
        const over = own.filter((panel) => panel.from < door.start + door.width && panel.to > door.start);
        expect(over).toEqual([expect.objectContaining({ from: door.start, to: door.start + door.width, bottom: 80 })]);
      }
    }
    // The door to the neighbour on the east side and one to the outside.
    expect(doors.map((door) => door.side).sort()).toEqual(["east", "south"]);
  });

  it("faces into the room on every side and runs on without a seam across a door", () => {
    const target = room("a", 100, 200, "waves");
    const doors = roomDoors([target]).get("a")!;
    const panels = muralPanels(target, doors, WALL);
    const geometry = muralGeometry(target, panels, WALL);
    const centre = new THREE.Vector3(target.x + target.w / 2, 50, target.y + target.h / 2);
    const position = geometry.getAttribute("position");
    const normal = geometry.getAttribute("normal");
    for (let vertex = 0; vertex < position.count; vertex += 1) {
      const point = new THREE.Vector3().fromBufferAttribute(position, vertex);
      const facing = new THREE.Vector3().fromBufferAttribute(normal, vertex);
      expect(facing.dot(centre.clone().sub(point))).toBeGreaterThan(0);
    }
    // Along the door's side the repeat coordinate grows with the distance from the room's corner.
    const uv = geometry.getAttribute("uv");
    const door = doors[0];
    const horizontal = door.side === "north" || door.side === "south";
    const onDoorSide = panels.flatMap((panel, index) =>
      panel.side === door.side ? [0, 1, 2, 3].map((corner) => index * 4 + corner) : [],
    );
    expect(onDoorSide.length).toBe(12);
    for (const vertex of onDoorSide) {
      const along = horizontal ? position.getX(vertex) - target.x : position.getZ(vertex) - target.y;
      expect(uv.getX(vertex)).toBeCloseTo(along / MURAL_REPEAT);
    }
  });
});
