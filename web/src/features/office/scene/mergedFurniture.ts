// The furniture as it is drawn: the meshes of every item merged per material,
// so that hundreds of items cost a handful of draw calls. The items' own nodes
// stay in the scene for placement and picking, on a layer the camera and the
// shadow pass leave out.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import { furnitureMaterial, rangesOf, writeLight, type RoomLight } from "./furnitureDimming";

/** The layer of the items' own meshes: picked, never drawn. */
export const PICK_LAYER = 1;

type MergeKey = { color: string; castShadow: boolean; receiveShadow: boolean };

/** Whether a mesh is drawn through the merged furniture: plain coloured meshes, not textured ones (screens). */
function mergeable(mesh: THREE.Mesh): mesh is THREE.Mesh<THREE.BufferGeometry, THREE.MeshLambertMaterial> {
  const material = mesh.material as THREE.Material;
  return (
    (material as THREE.MeshLambertMaterial).isMeshLambertMaterial === true &&
    !(material as THREE.MeshLambertMaterial).map
  );
}

/** Puts an item's coloured meshes on the picking layer; what stays on the drawn layer is drawn as it is. */
export function moveToPickLayer(node: THREE.Object3D): void {
  node.traverse((child) => {
    const mesh = child as THREE.Mesh;
    if (mesh.isMesh && mergeable(mesh)) mesh.layers.set(PICK_LAYER);
  });
}

/**
 * One mesh per material for the picking-layer meshes under `root`, placed
 * where they stand relative to it, each room's part drawn with the light
 * given for it (a mesh's room is its `userData.roomId`). The caller owns the
 * result (dispose with `disposeMerged`).
 */
export function mergeByMaterial(
  root: THREE.Object3D,
  light: RoomLight = () => ({ brightness: 1, glow: 0 }),
): THREE.Group {
  root.updateMatrixWorld(true);
  const toRoot = root.matrixWorld.clone().invert();
  const groups = new Map<
    string,
    { key: MergeKey; geometries: THREE.BufferGeometry[]; rooms: Array<{ roomId: string | null; count: number }> }
  >();
  root.traverse((child) => {
    const mesh = child as THREE.Mesh;
    if (!mesh.isMesh || !mergeable(mesh) || !mesh.layers.isEnabled(PICK_LAYER)) return;
    const key = {
      color: mesh.material.color.getHexString(),
      castShadow: mesh.castShadow,
      receiveShadow: mesh.receiveShadow,
    };
    const name = `${key.color}:${key.castShadow}:${key.receiveShadow}`;
    const geometry = (mesh.geometry.index ? mesh.geometry.toNonIndexed() : mesh.geometry.clone()).applyMatrix4(
      new THREE.Matrix4().multiplyMatrices(toRoot, mesh.matrixWorld),
    );
    const group = groups.get(name) ?? { key, geometries: [], rooms: [] };
    group.geometries.push(geometry);
    group.rooms.push({
      roomId: (mesh.userData.roomId as string | undefined) ?? null,
      count: geometry.attributes.position.count,
    });
    groups.set(name, group);
  });
  const merged = new THREE.Group();
  for (const { key, geometries, rooms } of groups.values()) {
    const geometry = mergeGeometries(geometries);
    geometries.forEach((part) => part.dispose());
    if (!geometry) throw new Error("Incompatible furniture geometry");
    const mesh = new THREE.Mesh(geometry, furnitureMaterial(`#${key.color}`));
    mesh.castShadow = key.castShadow;
    mesh.receiveShadow = key.receiveShadow;
    mesh.userData.roomRanges = rangesOf(rooms);
    writeLight(mesh, light);
    merged.add(mesh);
  }
  return merged;
}

export function disposeMerged(merged: THREE.Group): void {
  for (const child of merged.children) {
    const mesh = child as THREE.Mesh;
    mesh.geometry.dispose();
    (mesh.material as THREE.Material).dispose();
  }
  merged.clear();
}
