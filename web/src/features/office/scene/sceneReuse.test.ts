import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { it as texts } from "../i18n/it";
import type { OfficeItem } from "../model/officeItems";
import { perspectiveOf } from "../model/projection";
import { shapeKey } from "./furnitureModels";
import { createFurniturePrototypes, sameFrame, type SceneInput } from "./officeScene";

const desk = (id: string, x: number): OfficeItem =>
  ({ id, type: "desk", x, y: 20, w: 96, h: 70, single: true }) as OfficeItem;
const meshesOf = (root: THREE.Object3D) => {
  const meshes: THREE.Mesh[] = [];
  root.traverse((node) => (node as THREE.Mesh).isMesh && meshes.push(node as THREE.Mesh));
  return meshes;
};

describe("furniture prototypes", () => {
  it("builds a shape once, shares it among its instances and frees the geometry with the last one", () => {
    const prototypes = createFurniturePrototypes();
    const [a, b] = [desk("a", 0), desk("b", 200)];
    const first = prototypes.instance(a, shapeKey(a));
    const second = prototypes.instance(b, shapeKey(b));
    expect(prototypes.size).toBe(1);
    const [one, two] = [meshesOf(first), meshesOf(second)];
    expect(one.length).toBeGreaterThan(1);
    one.forEach((mesh, index) => {
      expect(mesh.geometry).toBe(two[index].geometry);
    });
    const freed: unknown[] = [];
    one.forEach((mesh) => mesh.geometry.addEventListener("dispose", () => freed.push(mesh.geometry)));
    prototypes.release(shapeKey(a));
    expect(freed).toEqual([]);
    prototypes.release(shapeKey(b));
    expect(freed).toHaveLength(one.length);
    expect(prototypes.size).toBe(0);
  });

  it("builds another prototype for another shape", () => {
    const prototypes = createFurniturePrototypes();
    const wide = { ...desk("c", 0), w: 180 };
    prototypes.instance(desk("a", 0), shapeKey(desk("a", 0)));
    prototypes.instance(wide, shapeKey(wide));
    expect(prototypes.size).toBe(2);
  });
});

describe("frames drawn only for changed inputs", () => {
  const rooms = [
    { id: "r", x: 0, y: 0, w: 600, h: 500, name: "Uno", wallColor: "#e6e2d9", floorColor: "#eee4d5", lit: true },
  ];
  const items: OfficeItem[] = [desk("a", 0)];
  const base: SceneInput = {
    spaceId: "s",
    rooms,
    items,
    angle: 0,
    perspective: perspectiveOf({ x: 0, y: 0, w: 600, h: 500 }),
    width: 800,
    height: 600,
    scale: 1,
    offsetX: 0,
    offsetY: 0,
    dark: false,
    presentationLabel: "Tra poco",
    dashboards: new Map(),
    screenLabels: texts.officeDisplays,
    stages: new Map(),
  };
  it.each<[string, Partial<SceneInput>, boolean]>([
    ["equal rooms in new objects", { rooms: rooms.map((room) => ({ ...room })) }, true],
    ["an equal perspective in a new object", { perspective: { ...base.perspective } }, true],
    ["another space", { spaceId: "t" }, false],
    ["a room no longer lit", { rooms: [{ ...rooms[0], lit: false }] }, false],
    ["another furniture list", { items: [...items] }, false],
    ["new wall screen figures", { dashboards: new Map() }, false],
    ["a zone's new stage", { stages: new Map() }, false],
    ["a turned view", { angle: 0.1 }, false],
    ["a panned view", { offsetX: 4 }, false],
    ["the dark theme", { dark: true }, false],
  ])("%s: same frame %s", (_name, change, same) => {
    expect(sameFrame(base, { ...base, ...change })).toBe(same);
  });
});
