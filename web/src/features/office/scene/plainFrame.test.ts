import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { paintedMaterial } from "./paintedSurfaces";
import { compilePlainPrograms, drawPlainFrame } from "./plainFrame";

function floorScene() {
  const box = new THREE.BoxGeometry(1, 1, 1);
  const texture = new THREE.Texture();
  const meshes = {
    wall: new THREE.Mesh(box, new THREE.MeshLambertMaterial({ color: "#ddd" })),
    furniture: new THREE.Mesh(box, new THREE.MeshLambertMaterial({ vertexColors: true })),
    mural: new THREE.Mesh(box, new THREE.MeshLambertMaterial({ map: texture })),
    sign: new THREE.Mesh(box, paintedMaterial(texture, false)),
    screen: new THREE.Mesh(box, new THREE.MeshBasicMaterial({ map: texture })),
    tinted: new THREE.Mesh(box, new THREE.MeshLambertMaterial({ transparent: true, opacity: 0.5 })),
    mixed: new THREE.Mesh(box, [new THREE.MeshLambertMaterial(), new THREE.MeshBasicMaterial()]),
    hiddenRing: new THREE.Mesh(box, new THREE.MeshBasicMaterial()),
  };
  meshes.hiddenRing.visible = false;
  const sun = new THREE.DirectionalLight();
  sun.castShadow = true;
  const fill = new THREE.DirectionalLight();
  const scene = new THREE.Scene();
  const room = new THREE.Group();
  room.add(...Object.values(meshes));
  scene.add(room, sun, fill);
  return { scene, meshes, sun, fill };
}

const visibility = (meshes: Record<string, THREE.Mesh>) =>
  Object.fromEntries(Object.entries(meshes).map(([name, mesh]) => [name, mesh.visible]));

describe("the plain first frame", () => {
  it("draws only the lit, untextured, opaque meshes, without shadows, and puts everything back after", () => {
    const { scene, meshes, sun, fill } = floorScene();
    let during: Record<string, boolean> = {};
    let shadows: boolean[] = [];
    drawPlainFrame(scene, () => {
      during = visibility(meshes);
      shadows = [sun.castShadow, fill.castShadow];
    });
    expect(during).toEqual({
      wall: true,
      furniture: true,
      mural: false,
      sign: false,
      screen: false,
      tinted: false,
      mixed: false,
      hiddenRing: false,
    });
    expect(shadows).toEqual([false, false]);
    expect(visibility(meshes)).toEqual({ ...during, mural: true, sign: true, screen: true, tinted: true, mixed: true });
    expect([sun.castShadow, fill.castShadow]).toEqual([true, false]);
  });

  it("puts everything back when drawing fails", () => {
    const { scene, meshes, sun } = floorScene();
    expect(() =>
      drawPlainFrame(scene, () => {
        throw new Error("context lost");
      }),
    ).toThrow("context lost");
    expect(meshes.sign.visible).toBe(true);
    expect(meshes.hiddenRing.visible).toBe(false);
    expect(sun.castShadow).toBe(true);
  });
});

describe("the plain frame's programs", () => {
  it("are asked for once per plain material, with the scene's lights as the plain frame has them", () => {
    const { scene, meshes, sun } = floorScene();
    const sharedWall = new THREE.Mesh(meshes.wall.geometry, meshes.wall.material);
    scene.add(sharedWall);
    const asked: Array<{ materials: THREE.Material[]; sunShadow: boolean; target: THREE.Object3D | null }> = [];
    const renderer = {
      compile(standIns: THREE.Object3D, _camera: THREE.Camera, target?: THREE.Scene | null) {
        asked.push({
          materials: standIns.children.map((child) => (child as THREE.Mesh).material as THREE.Material),
          sunShadow: sun.castShadow,
          target: target ?? null,
        });
        return new Set<THREE.Material>();
      },
    };
    compilePlainPrograms(renderer, scene, scene, new THREE.PerspectiveCamera());
    expect(asked).toEqual([
      { materials: [meshes.wall.material, meshes.furniture.material], sunShadow: false, target: scene },
    ]);
    expect(sun.castShadow).toBe(true);
    expect(sharedWall.parent).toBe(scene);
  });
});
