// The furniture as it is drawn: the meshes of every item merged per material,
// so that hundreds of items cost a handful of draw calls. The items' own nodes
// stay in the scene for placement and picking, on a layer the camera and the
// shadow pass leave out.
import * as THREE from "three";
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

/** A mesh's geometry and where it stands relative to the merged mesh. */
type Part = { geometry: THREE.BufferGeometry; matrix: THREE.Matrix4 };

const vertexCount = ({ geometry }: Part) => (geometry.index ?? geometry.getAttribute("position")).count;

/**
 * The parts' triangles in one unindexed geometry of positions and normals
 * (what an untextured lit material reads), each part moved by its matrix.
 */
export function mergeParts(parts: readonly Part[]): THREE.BufferGeometry {
  const total = parts.reduce((sum, part) => sum + vertexCount(part), 0);
  const positions = new Float32Array(total * 3);
  const normals = new Float32Array(total * 3);
  const point = new THREE.Vector3();
  const turn = new THREE.Matrix3();
  let at = 0;
  for (const part of parts) {
    const { geometry, matrix } = part;
    const position = geometry.getAttribute("position");
    const normal = geometry.getAttribute("normal");
    const index = geometry.index;
    turn.getNormalMatrix(matrix);
    for (let vertex = 0, count = vertexCount(part); vertex < count; vertex += 1, at += 3) {
      const source = index ? index.getX(vertex) : vertex;
      point.fromBufferAttribute(position, source).applyMatrix4(matrix).toArray(positions, at);
      if (normal) point.fromBufferAttribute(normal, source).applyMatrix3(turn).normalize().toArray(normals, at);
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("normal", new THREE.BufferAttribute(normals, 3));
  return geometry;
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
    { key: MergeKey; parts: Part[]; rooms: Array<{ roomId: string | null; count: number }> }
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
    const group = groups.get(name) ?? { key, parts: [], rooms: [] };
    const part = { geometry: mesh.geometry, matrix: new THREE.Matrix4().multiplyMatrices(toRoot, mesh.matrixWorld) };
    group.parts.push(part);
    group.rooms.push({ roomId: (mesh.userData.roomId as string | undefined) ?? null, count: vertexCount(part) });
    groups.set(name, group);
  });
  const merged = new THREE.Group();
  for (const { key, parts, rooms } of groups.values()) {
    const mesh = new THREE.Mesh(mergeParts(parts), furnitureMaterial(`#${key.color}`));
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
