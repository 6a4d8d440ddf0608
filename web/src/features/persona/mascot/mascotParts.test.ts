import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { armGeometry, buildMascotParts, REST_ARM } from "./mascotParts";

/** The box of a primitive drawn as its own mesh at this place, as the parts used to be drawn. */
function meshBox(
  geometry: THREE.BufferGeometry,
  position: [number, number, number] = [0, 0, 0],
  scale: [number, number, number] = [1, 1, 1],
): THREE.Box3 {
  const mesh = new THREE.Mesh(geometry);
  mesh.position.set(...position);
  mesh.scale.set(...scale);
  mesh.updateMatrixWorld();
  return new THREE.Box3().setFromObject(mesh, true);
}

function union(boxes: THREE.Box3[]): THREE.Box3 {
  return boxes.reduce((all, box) => all.union(box), new THREE.Box3());
}

function expectSameBox(actual: THREE.Box3, expected: THREE.Box3) {
  for (const corner of ["min", "max"] as const) {
    for (const axis of ["x", "y", "z"] as const) expect(actual[corner][axis]).toBeCloseTo(expected[corner][axis], 5);
  }
}

describe("the mascot's merged parts", () => {
  const { geometries } = buildMascotParts();
  const boxOf = (geometry: THREE.BufferGeometry) => {
    geometry.computeBoundingBox();
    return geometry.boundingBox!;
  };

  it.each<[string, THREE.BufferGeometry, THREE.Box3]>([
    [
      "both eyes",
      geometries.eyes,
      union([-0.3, 0.3].map((x) => meshBox(new THREE.SphereGeometry(0.09, 16, 16), [x, 0, 0]))),
    ],
    [
      "both cheeks",
      geometries.cheeks,
      union([-0.52, 0.52].map((x) => meshBox(new THREE.SphereGeometry(0.12, 12, 12), [x, 0.5, 0.78], [1, 0.6, 0.4]))),
    ],
    [
      "stem and leaf",
      geometries.sprout,
      union([
        meshBox(new THREE.CylinderGeometry(0.025, 0.03, 0.25, 6), [0, 0.12, 0]),
        meshBox(new THREE.SphereGeometry(0.12, 10, 10), [0.1, 0.25, 0], [1, 0.45, 0.6]),
      ]),
    ],
  ])("%s stand where their own meshes stood", (_, geometry, expected) => {
    const actual = boxOf(geometry);
    expectSameBox(actual, expected);
  });

  it("keeps every vertex of the merged pieces", () => {
    const vertices = (geometry: THREE.BufferGeometry) => geometry.getAttribute("position").count;
    expect(vertices(geometries.eyes)).toBe(2 * vertices(new THREE.SphereGeometry(0.09, 16, 16)));
    expect(vertices(geometries.cheeks)).toBe(2 * vertices(new THREE.SphereGeometry(0.12, 12, 12)));
    // the body's lathe, the left arm and two legs
    const legs = 2 * vertices(new THREE.CapsuleGeometry(0.18, 0.25, 6, 12));
    expect(vertices(geometries.body)).toBe(27 * 41 + vertices(armGeometry(REST_ARM, -1)) + legs);
    const legBottom = -1.05 - 0.18 - 0.25 / 2;
    expect(boxOf(geometries.body).min.y).toBeCloseTo(legBottom, 5);
    expect(boxOf(geometries.body).max.y).toBeCloseTo(1.5, 5);
  });
});
