import * as THREE from "three";
import { describe, expect, it } from "vitest";
import type { OfficeItem } from "../model/officeItems";
import {
  furnitureMaterial,
  lightKey,
  lightOfRooms,
  rangesOf,
  relightFurniture,
  type RoomRange,
} from "./furnitureDimming";
import { buildFurniture } from "./furnitureModels";
import { disposeMerged, mergeByMaterial, mergeParts, moveToPickLayer, PICK_LAYER } from "./mergedFurniture";

const desk = (id: string): OfficeItem => ({ id, type: "desk", x: 0, y: 0, w: 96, h: 70, single: true }) as OfficeItem;
const meshesOf = (root: THREE.Object3D) => {
  const meshes: THREE.Mesh[] = [];
  root.traverse((node) => (node as THREE.Mesh).isMesh && meshes.push(node as THREE.Mesh));
  return meshes;
};
const vertices = (meshes: THREE.Mesh[]) =>
  meshes.reduce((sum, mesh) => sum + mesh.geometry.getAttribute("position").count, 0);

// Two desks apart and a screen-like textured mesh that must stay as it is.
function floor() {
  const root = new THREE.Group();
  root.position.set(30, 0, 0);
  const items = [desk("a"), desk("b")].map((item, index) => {
    const node = buildFurniture(item);
    moveToPickLayer(node);
    node.position.set(index * 400, 0, 0);
    node.traverse((child) => (child.userData.itemId = item.id));
    root.add(node);
    return node;
  });
  const screen = new THREE.Mesh(
    new THREE.PlaneGeometry(10, 10),
    new THREE.MeshBasicMaterial({ map: new THREE.Texture() }),
  );
  root.add(screen);
  return { root, items, screen };
}

describe("furniture merged per material", () => {
  it("draws every item's coloured meshes as one mesh per colour, where the items stand", () => {
    const { root, items } = floor();
    const merged = mergeByMaterial(root);
    const own = items.flatMap(meshesOf);
    const colours = new Set(own.map((mesh) => (mesh.material as THREE.MeshLambertMaterial).color.getHexString()));
    expect(merged.children).toHaveLength(colours.size);
    expect(vertices(meshesOf(merged))).toBe(vertices(own));
    const bounds = new THREE.Box3().setFromObject(merged);
    const single = new THREE.Box3().setFromObject(buildFurniture(desk("c")));
    expect(bounds.min.x).toBeCloseTo(single.min.x, 5);
    expect(bounds.max.x).toBeCloseTo(single.max.x + 400, 5);
    disposeMerged(merged);
    expect(merged.children).toHaveLength(0);
  });

  it("lays out each part's triangles as the part moved and unindexed would, indexed or not", () => {
    const turned = new THREE.Matrix4().compose(
      new THREE.Vector3(5, -2, 40),
      new THREE.Quaternion().setFromEuler(new THREE.Euler(0.3, -1.1, 0.2)),
      new THREE.Vector3(2, 0.5, 3),
    );
    const parts = [
      { geometry: new THREE.BoxGeometry(10, 4, 6), matrix: turned },
      { geometry: new THREE.CylinderGeometry(3, 3, 8, 7).toNonIndexed(), matrix: new THREE.Matrix4() },
      { geometry: new THREE.BoxGeometry(1, 1, 1), matrix: new THREE.Matrix4().makeTranslation(-30, 0, 0) },
    ];
    const merged = mergeParts(parts);
    const expected = parts.map(({ geometry, matrix }) =>
      (geometry.index ? geometry.toNonIndexed() : geometry.clone()).applyMatrix4(matrix),
    );
    for (const name of ["position", "normal"]) {
      const want = expected.flatMap((geometry) => [...geometry.getAttribute(name).array]);
      const got = [...merged.getAttribute(name).array];
      expect(got).toHaveLength(want.length);
      got.forEach((value, index) => expect(value).toBeCloseTo(want[index], 4));
    }
  });

  it("leaves the items' own meshes out of the camera's view but in reach of a picking ray, and a textured mesh drawn", () => {
    const { root, items, screen } = floor();
    const camera = new THREE.PerspectiveCamera();
    expect(meshesOf(items[1]).every((mesh) => !mesh.layers.test(camera.layers))).toBe(true);
    expect(screen.layers.test(camera.layers)).toBe(true);
    root.updateMatrixWorld(true);
    const ray = new THREE.Raycaster(new THREE.Vector3(30 + 400 + 48, 500, 35), new THREE.Vector3(0, -1, 0));
    expect(ray.intersectObject(root, true)).toHaveLength(0);
    ray.layers.enable(PICK_LAYER);
    expect(ray.intersectObject(root, true)[0]?.object.userData.itemId).toBe("b");
  });
});

describe("furniture dimmed in unlit rooms", () => {
  // Desk "a" stands in room "r1", desk "b" in room "r2".
  function roomsFloor() {
    const { root, items } = floor();
    items.forEach((node, index) => node.traverse((child) => (child.userData.roomId = `r${index + 1}`)));
    return { root, items };
  }
  // The brightness (or glow) each room's vertices carry in every merged mesh.
  const valuesSeen = (merged: THREE.Group, attribute = "color") => {
    const seen: Record<string, Set<number>> = {};
    for (const mesh of meshesOf(merged)) {
      const values = mesh.geometry.getAttribute(attribute);
      for (const range of mesh.userData.roomRanges as RoomRange[])
        for (let vertex = range.start; vertex < range.start + range.count; vertex += 1)
          (seen[range.roomId ?? "none"] ??= new Set()).add(Math.round(values.getX(vertex) * 100) / 100);
    }
    return Object.fromEntries(Object.entries(seen).map(([room, values]) => [room, [...values]]));
  };
  const brightnessSeen = (merged: THREE.Group) => valuesSeen(merged);

  it.each([
    ["both lit by day", [true, true], false, { r1: [1], r2: [1] }, { r1: [0], r2: [0] }],
    ["the second unlit by day", [true, false], false, { r1: [1], r2: [0.38] }, { r1: [0], r2: [0] }],
    ["the second unlit at night", [true, false], true, { r1: [1], r2: [0.7] }, { r1: [1], r2: [0] }],
    ["both lit at night", [true, true], true, { r1: [1], r2: [1] }, { r1: [1], r2: [1] }],
    ["both unlit by day", [false, false], false, { r1: [0.38], r2: [0.38] }, { r1: [0], r2: [0] }],
  ])("%s", (_name, lit, dark, brightness, glow) => {
    const { root } = roomsFloor();
    const rooms = [
      { id: "r1", lit: lit[0] },
      { id: "r2", lit: lit[1] },
    ];
    const merged = mergeByMaterial(root, lightOfRooms(rooms, dark));
    expect(brightnessSeen(merged)).toEqual(brightness);
    expect(valuesSeen(merged, "glow")).toEqual(glow);
  });

  it("adds the vertices' glow to the furniture shader's emissive light, one program for every colour", () => {
    const shader = {
      uniforms: {} as Record<string, THREE.IUniform>,
      vertexShader: THREE.ShaderLib.lambert.vertexShader,
      fragmentShader: THREE.ShaderLib.lambert.fragmentShader,
    };
    const material = furnitureMaterial("#d8bc90");
    material.onBeforeCompile(shader as unknown as THREE.WebGLProgramParametersWithUniforms, {} as THREE.WebGLRenderer);
    expect(shader.vertexShader).toContain("vGlow = glow;");
    expect(shader.fragmentShader).toContain("totalEmissiveRadiance = emissive + vGlow * glowColour;");
    expect((shader.uniforms.glowColour.value as THREE.Color).getHexString()).toBe(
      new THREE.Color("#ffd9a6").multiplyScalar(0.18).getHexString(),
    );
    expect(material.customProgramCacheKey()).toBe(furnitureMaterial("#708e9c").customProgramCacheKey());
  });

  it("relights a lit room's furniture with its glow when night falls", () => {
    const { root } = roomsFloor();
    const rooms = [
      { id: "r1", lit: true },
      { id: "r2", lit: false },
    ];
    const merged = mergeByMaterial(root, lightOfRooms(rooms, false));
    expect(lightKey(rooms, true)).not.toBe(lightKey(rooms, false));
    relightFurniture(merged, lightOfRooms(rooms, true));
    expect(valuesSeen(merged, "glow")).toEqual({ r1: [1], r2: [0] });
    expect(brightnessSeen(merged)).toEqual({ r1: [1], r2: [0.7] });
  });

  it("relights the merged meshes in place when a room's light changes, with the same draw calls", () => {
    const { root } = roomsFloor();
    const merged = mergeByMaterial(
      root,
      lightOfRooms(
        [
          { id: "r1", lit: true },
          { id: "r2", lit: true },
        ],
        false,
      ),
    );
    const meshes = meshesOf(merged);
    const before = lightKey(
      [
        { id: "r1", lit: true },
        { id: "r2", lit: true },
      ],
      false,
    );
    const unlit = [
      { id: "r1", lit: true },
      { id: "r2", lit: false },
    ];
    expect(lightKey(unlit, false)).not.toBe(before);
    relightFurniture(merged, lightOfRooms(unlit, false));
    expect(meshesOf(merged)).toEqual(meshes);
    expect(brightnessSeen(merged)).toEqual({ r1: [1], r2: [0.38] });
    // People moving inside lit rooms change nothing the furniture shows.
    expect(
      lightKey(
        [
          { id: "r2", lit: true },
          { id: "r1", lit: true },
        ],
        false,
      ),
    ).toBe(before);
  });

  it("joins neighbouring parts of one room into one stretch", () => {
    expect(
      rangesOf([
        { roomId: "a", count: 6 },
        { roomId: "a", count: 3 },
        { roomId: "b", count: 4 },
        { roomId: null, count: 2 },
      ]),
    ).toEqual([
      { roomId: "a", start: 0, count: 9 },
      { roomId: "b", start: 9, count: 4 },
      { roomId: null, start: 13, count: 2 },
    ]);
  });
});
