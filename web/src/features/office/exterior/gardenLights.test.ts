import * as THREE from "three";
import { describe, expect, it } from "vitest";
import type { GardenProp } from "./gardenLayout";
import { createGardenLights, gardenLampPlaces, glowAlpha, MAX_GARDEN_LAMPS } from "./gardenLights";

const light = (x: number): GardenProp => ({ kind: "light", x, y: 0, angle: 0 });
const bench: GardenProp = { kind: "bench", x: -1, y: 0, angle: 0 };

describe("the garden's night lights", () => {
  it.each<[string, GardenProp[], number[]]>([
    ["none without garden lights", [bench], []],
    ["every light when there are few", [light(0), bench, light(1)], [0, 1]],
    ["six spread evenly over twelve", Array.from({ length: 12 }, (_, index) => light(index)), [0, 2, 4, 6, 8, 10]],
    ["six spread evenly over nine", Array.from({ length: 9 }, (_, index) => light(index)), [0, 1, 3, 4, 6, 7]],
  ])("lamps: %s", (_name, props, expected) => {
    expect(gardenLampPlaces(props).map((prop) => prop.x)).toEqual(expected);
  });

  it("glows fully in the middle, falling off with the square of the distance to nothing at the edge", () => {
    expect(glowAlpha(32, 32)).toBeGreaterThan(250);
    expect(glowAlpha(48, 32)).toBeCloseTo(255 * (1 - 0.5 ** 2), -1);
    expect(glowAlpha(0, 0)).toBe(0);
  });

  it("shows at night on capable devices only, with the same number of lamps for any garden", () => {
    const scene = new THREE.Scene();
    const lights = createGardenLights(scene);
    const lamps = () => {
      const found: THREE.PointLight[] = [];
      scene.traverseVisible((node) => (node as THREE.PointLight).isPointLight && found.push(node as THREE.PointLight));
      return found;
    };
    const rooms = [{ id: "r", x: 0, y: 0, w: 600, h: 400 }];
    lights.update(rooms, false, true);
    expect(lamps()).toHaveLength(0);
    lights.update(rooms, true, false);
    expect(lamps()).toHaveLength(0);
    lights.update(rooms, true, true);
    expect(lamps()).toHaveLength(MAX_GARDEN_LAMPS);
    expect(lamps().some((lamp) => lamp.intensity === 4.3)).toBe(true);
    lights.update([], true, true);
    expect(lamps()).toHaveLength(MAX_GARDEN_LAMPS);
    expect(lamps().every((lamp) => lamp.intensity === 0)).toBe(true);
  });
});
