// The plan rectangle an item's built furniture covers, chairs included: what
// fitting an item into a room and the room rule hold against the walls. It is
// measured from the same primitives the 3D scene builds, so it follows the
// models as they are, whatever the item's size and turn.
import { furnitureShapes, type FurnitureShape } from "./furnitureShapes";
import {
  isWidgetType,
  itemFootprint,
  itemPivot,
  itemSize,
  rotateOffset,
  type OfficeItem,
  type Rect,
} from "./officeItems";

type Extent = { minX: number; minZ: number; maxX: number; maxZ: number };

/** The top-down extent of one primitive; a cylinder's as its ring of vertices lies (a ten-sided one is narrower across). */
function shapeExtent(shape: FurnitureShape): Extent {
  if (shape.kind === "box")
    return {
      minX: shape.x - shape.w / 2,
      maxX: shape.x + shape.w / 2,
      minZ: shape.z - shape.d / 2,
      maxZ: shape.z + shape.d / 2,
    };
  const angles = Array.from({ length: shape.segments + 1 }, (_, index) => (index / shape.segments) * Math.PI * 2);
  const xs = angles.map((angle) => shape.x + shape.radius * Math.sin(angle));
  const zs = angles.map((angle) => shape.z + shape.radius * Math.cos(angle));
  return { minX: Math.min(...xs), maxX: Math.max(...xs), minZ: Math.min(...zs), maxZ: Math.max(...zs) };
}

/**
 * The bounds of the item's geometry on the plan, turned with the item; a
 * widget, which the scene does not build, covers its footprint.
 */
export function itemGeometryBounds(item: OfficeItem): Rect {
  if (isWidgetType(item.type)) return itemFootprint(item);
  const extents = furnitureShapes(item).map(shapeExtent);
  const { w, h } = itemSize(item);
  const pivot = itemPivot(item);
  // The frame's origin is the unrotated box's top-left corner; the item turns about its centre.
  const corners = [
    [Math.min(...extents.map((extent) => extent.minX)), Math.min(...extents.map((extent) => extent.minZ))],
    [Math.max(...extents.map((extent) => extent.maxX)), Math.max(...extents.map((extent) => extent.maxZ))],
  ].map(([x, z]) => rotateOffset(x - w / 2, z - h / 2, item.rotation));
  const xs = corners.map(([x]) => pivot.x + x);
  const ys = corners.map(([, y]) => pivot.y + y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}
