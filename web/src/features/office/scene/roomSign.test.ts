import * as THREE from "three";
import { afterEach, describe, expect, it, vi } from "vitest";
import { buildRoomSign, signColour, signWall, type FreeWall } from "./roomSign";

const wall = (side: FreeWall["side"], from: number, to: number, solid = true): FreeWall => ({ side, from, to, solid });

describe("room name sign", () => {
  it.each<[string, FreeWall[], FreeWall | null]>([
    ["the longest solid stretch", [wall("north", 0, 100), wall("east", 0, 300)], wall("east", 0, 300)],
    ["north before an equal south", [wall("south", 0, 200), wall("north", 50, 250)], wall("north", 50, 250)],
    [
      "a solid wall before a longer glass one",
      [wall("north", 0, 500, false), wall("west", 0, 90)],
      wall("west", 0, 90),
    ],
    ["glass when no wall is solid", [wall("north", 0, 500, false)], wall("north", 0, 500, false)],
    ["none on stretches too short for it", [wall("north", 0, 18)], null],
    ["none without walls", [], null],
  ])("goes on %s", (_name, walls, chosen) => {
    expect(signWall(walls)).toEqual(chosen);
  });

  it.each([
    ["#1f2a30", "#f7f5ee"],
    ["#e6e2d9", "#46515b"],
  ])("on a %s wall is written in %s", (wallColour, lettering) => {
    expect(signColour(wallColour)).toBe(lettering);
  });

  describe("placed on the wall's inner face", () => {
    afterEach(() => vi.restoreAllMocks());
    const room = { x: 100, y: 200, w: 400, h: 300, name: "Sala", wallColor: "#e6e2d9" };

    it.each<[FreeWall["side"], THREE.Vector3]>([
      ["north", new THREE.Vector3(0, 0, 1)],
      ["west", new THREE.Vector3(1, 0, 0)],
      ["east", new THREE.Vector3(-1, 0, 0)],
      ["south", new THREE.Vector3(0, 0, -1)],
    ])("on the %s wall it faces into the room", (side, inward) => {
      vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue({
        measureText: () => ({ width: 200 }),
        fillText: () => {},
      } as unknown as CanvasRenderingContext2D);
      const sign = buildRoomSign(room, wall(side, 220, 420), 10)!;
      const facing = new THREE.Vector3(0, 0, 1).applyEuler(sign.rotation);
      expect(facing.distanceTo(inward)).toBeLessThan(1e-9);
      const inside =
        sign.position.x > room.x &&
        sign.position.x < room.x + room.w &&
        sign.position.z > room.y &&
        sign.position.z < room.y + room.h;
      expect(inside).toBe(true);
      const width = (sign.geometry as THREE.PlaneGeometry).parameters.width;
      expect(width).toBeLessThanOrEqual(200 - 20);
    });
  });
});
