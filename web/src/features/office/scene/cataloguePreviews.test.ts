import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { previewCamera } from "./cataloguePreviews";

describe("the catalogue preview camera", () => {
  it.each([
    ["a wide bench", new THREE.Box3(new THREE.Vector3(0, 0, 0), new THREE.Vector3(250, 50, 78))],
    ["a tall rack", new THREE.Box3(new THREE.Vector3(0, 0, 0), new THREE.Vector3(56, 92, 52))],
  ])("stands 800 units off along (1, 0.9, 1) and frames %s with room to spare", (_, bounds) => {
    const aspect = 320 / 220;
    const camera = previewCamera(bounds, aspect);
    const centre = bounds.getCenter(new THREE.Vector3());
    const offset = camera.position.clone().sub(centre);
    expect(offset.length()).toBeCloseTo(800);
    expect(offset.clone().normalize().toArray()).toEqual(
      new THREE.Vector3(1, 0.9, 1)
        .normalize()
        .toArray()
        .map((value) => expect.closeTo(value, 6)),
    );
    expect((camera.right - camera.left) / (camera.top - camera.bottom)).toBeCloseTo(aspect);
    const corners = [0, 1, 2, 3, 4, 5, 6, 7].map((index) =>
      new THREE.Vector3(
        index & 1 ? bounds.max.x : bounds.min.x,
        index & 2 ? bounds.max.y : bounds.min.y,
        index & 4 ? bounds.max.z : bounds.min.z,
      ).project(camera),
    );
    const reach = Math.max(...corners.map((corner) => Math.max(Math.abs(corner.x), Math.abs(corner.y))));
    expect(reach).toBeCloseTo(1 / 1.2, 3);
  });
});
