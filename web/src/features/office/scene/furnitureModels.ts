// The office's furniture library, built from primitives in code: every item
// is boxes and cylinders in fixed colours (model/furnitureShapes), merged into
// one mesh per material.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import { furnitureShapes, type FurnitureShape } from "../model/furnitureShapes";
import type { OfficeItem } from "../model/officeItems";

export type FurniturePart = { geometry: THREE.BufferGeometry; color: string; seat?: boolean };
type Part = FurniturePart;

/** Items taller than this are scaled down to stand under the walls. */
export const MAX_ITEM_HEIGHT = 92;

/** The geometry of one primitive, where it stands in the item's frame. */
function geometryOf(shape: FurnitureShape): THREE.BufferGeometry {
  const geometry =
    shape.kind === "box"
      ? new THREE.BoxGeometry(shape.w, shape.h, shape.d)
      : new THREE.CylinderGeometry(shape.radius, shape.radius, shape.h, shape.segments);
  geometry.translate(shape.x, shape.y + shape.h / 2, shape.z);
  return geometry;
}

/**
 * The parts of one item in its own frame: origin at the top-left corner of its unrotated box, y up.
 * The caller owns the geometries.
 */
export function furnitureParts(item: OfficeItem): Part[] {
  return furnitureShapes(item).map((shape) => ({ geometry: geometryOf(shape), color: shape.color, seat: shape.seat }));
}

/** The key of an item's shape: items with equal keys share one built prototype. */
export function shapeKey(item: OfficeItem): string {
  return JSON.stringify([
    item.type,
    item.w,
    item.h,
    item.chairs,
    item.seats,
    item.kind,
    item.scale,
    item.potColor,
    item.color,
    item.single,
    item.capacity,
  ]);
}

/** One item as meshes merged per material, in its own frame. */
export function buildFurniture(item: OfficeItem): THREE.Group {
  const parts = furnitureParts(item);
  const group = new THREE.Group();
  const byMaterial = new Map<string, THREE.BufferGeometry[]>();
  for (const part of parts) {
    const key = `${part.color}:${part.seat ? "seat" : "body"}`;
    byMaterial.set(key, [...(byMaterial.get(key) ?? []), part.geometry.toNonIndexed()]);
    part.geometry.dispose();
  }
  for (const [key, geometries] of byMaterial) {
    const merged = mergeGeometries(geometries);
    geometries.forEach((geometry) => geometry.dispose());
    if (!merged) throw new Error("Incompatible furniture geometry");
    const mesh = new THREE.Mesh(merged, new THREE.MeshLambertMaterial({ color: key.split(":")[0] }));
    mesh.castShadow = true;
    mesh.receiveShadow = true;
    mesh.userData.seat = key.endsWith(":seat");
    group.add(mesh);
  }
  const bounds = new THREE.Box3().setFromObject(group);
  if (bounds.isEmpty()) throw new Error("Geometria dell’arredo non disponibile");
  if (bounds.max.y > MAX_ITEM_HEIGHT) group.scale.y = MAX_ITEM_HEIGHT / bounds.max.y;
  return group;
}
