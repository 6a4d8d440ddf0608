import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { FURNITURE_CATALOGUE } from "../model/furnitureCatalogue";
import { itemGeometryBounds } from "../model/furnitureBounds";
import { createOfficeItem, itemPivot, itemSize, type OfficeItem } from "../model/officeItems";
import { buildFurniture } from "./furnitureModels";

/** The plan rectangle the scene's own node of the item covers, placed and turned as the scene places it. */
function sceneBounds(item: OfficeItem) {
  const { w, h } = itemSize(item);
  const pivot = itemPivot(item);
  const built = buildFurniture(item);
  built.position.set(-w / 2, 0, -h / 2);
  const node = new THREE.Group().add(built);
  node.position.set(pivot.x, 0, pivot.y);
  node.rotation.y = -((item.rotation ?? 0) * Math.PI) / 180;
  const box = new THREE.Box3().setFromObject(node, true);
  return { x: box.min.x, y: box.min.z, w: box.max.x - box.min.x, h: box.max.z - box.min.z };
}

const shapes: Array<[string, OfficeItem]> = [
  ...FURNITURE_CATALOGUE.map((entry): [string, OfficeItem] => [
    entry.id,
    createOfficeItem(entry.type, 230, 170, entry.options),
  ]),
  ["a long desk", { ...createOfficeItem("desk", 0, 0), w: 320, h: 100 }],
  ["a lounge narrower than its table", { ...createOfficeItem("lounge", 0, 0), w: 40, h: 300 }],
  ["a presentation of 12", { ...createOfficeItem("presentation", 0, 0), capacity: 12 }],
  ["the largest plant", { ...createOfficeItem("plant", 0, 0), scale: 2.4 }],
];

describe("the plan's geometry bounds against the built furniture", () => {
  it.each(shapes)("%s covers what the scene builds, in each turn", (_, shape) => {
    for (const rotation of [0, 90, 180, 270] as const) {
      const item: OfficeItem = rotation ? { ...shape, rotation } : shape;
      const expected = sceneBounds(item);
      const bounds = itemGeometryBounds(item);
      for (const side of ["x", "y", "w", "h"] as const) expect(bounds[side]).toBeCloseTo(expected[side], 3);
    }
  });
});
