import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { createRoomLamps, GLOW_COLOUR, lightRoom, MAX_ROOM_LAMPS, roomLamps } from "./roomGlow";

// A room's wall, its textured mural and an unlit painted sign.
function builtRoom() {
  const wall = new THREE.MeshLambertMaterial({ color: "#ffffff" });
  const mural = new THREE.MeshLambertMaterial({ map: new THREE.Texture() });
  const sign = new THREE.MeshBasicMaterial({ map: new THREE.Texture() });
  const room = new THREE.Group();
  for (const material of [wall, mural, sign]) room.add(new THREE.Mesh(new THREE.BoxGeometry(), material));
  return { room, wall, mural, sign };
}

describe("a room's own materials", () => {
  it.each([
    ["lit by day", true, false, 1, false],
    ["lit at night", true, true, 1, true],
    ["unlit by day", false, false, 0.38, false],
    ["unlit at night", false, true, 0.7, false],
  ])("%s", (_name, lit, dark, scale, glows) => {
    const { room, wall, mural } = builtRoom();
    lightRoom(room, lit, dark);
    expect(wall.color.r).toBeCloseTo(scale, 5);
    expect(wall.emissive.equals(glows ? GLOW_COLOUR : new THREE.Color(0))).toBe(true);
    // Artwork never glows.
    expect(mural.emissive.getHex()).toBe(0);
  });
});

const room = (x: number, lit: boolean) => ({ x, y: 0, w: 400, h: 300, lit });

describe("the rooms' lamps", () => {
  it("lights the lit rooms at night only, at most six, above their centres", () => {
    const rooms = [
      room(0, true),
      room(500, false),
      ...Array.from({ length: 7 }, (_, index) => room(1000 + index * 500, true)),
    ];
    expect(roomLamps(rooms, false)).toEqual([]);
    const lamps = roomLamps(rooms, true);
    expect(lamps).toHaveLength(MAX_ROOM_LAMPS);
    expect(lamps[0]).toEqual({ x: 200, y: 110, z: 150, distance: 340 });
    expect(lamps[1].x).toBe(1200);
  });

  it("keeps the number of lights in the scene while rooms light up and go dark, and shows none by day or on low-end devices", () => {
    const scene = new THREE.Scene();
    const pool = createRoomLamps(scene);
    const shown = () => pool.lamps.filter((lamp) => lamp.visible);
    const lit = () => pool.lamps.filter((lamp) => lamp.visible && lamp.intensity > 0);
    expect(shown()).toHaveLength(0);
    expect(pool.update(roomLamps([room(0, true)], true), true, true)).toBe(true);
    expect(shown()).toHaveLength(MAX_ROOM_LAMPS);
    expect(lit()).toHaveLength(1);
    expect(pool.update(roomLamps([room(0, true)], true), true, true)).toBe(false);
    pool.update(roomLamps([room(0, true), room(500, true)], true), true, true);
    expect(shown()).toHaveLength(MAX_ROOM_LAMPS);
    expect(lit().map((lamp) => lamp.position.x)).toEqual([200, 700]);
    pool.update(roomLamps([room(0, true)], false), true, false);
    expect(shown()).toHaveLength(0);
    pool.update(roomLamps([room(0, true)], true), false, true);
    expect(shown()).toHaveLength(0);
  });
});
