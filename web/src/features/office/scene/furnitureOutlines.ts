// Furniture outlines for the plan: each item's code-built parts seen from
// above, measured once per shape about the item's pivot and reused wherever
// an item of that shape stands.
import { isWidgetType, itemSize, type OfficeItem } from "../model/officeItems";
import { orderOutline, outlinePart, type OutlinePart, type PlanPoint } from "../model/outlineHull";
import { MAX_ITEM_HEIGHT, furnitureParts, shapeKey } from "./furnitureModels";

const SHAPES_KEPT = 128;

/** A point about the pivot turned as the item is: 90° maps (dx, dy) to (−dy, dx). */
function turned(point: PlanPoint, rotation: number): PlanPoint {
  switch (rotation) {
    case 90:
      return { x: -point.y, y: point.x };
    case 180:
      return { x: -point.x, y: -point.y };
    case 270:
      return { x: point.y, y: -point.x };
    default:
      return point;
  }
}

/**
 * The outline of an item's shape, in plan units about its pivot (the centre
 * of its unrotated box), largest part first; null when nothing of it shows.
 */
export function measureOutline(item: OfficeItem): OutlinePart[] | null {
  const { w, h } = itemSize(item);
  const parts = furnitureParts(item);
  const tops = parts.map((part) => {
    part.geometry.computeBoundingBox();
    return part.geometry.boundingBox!.max.y;
  });
  // As built: an item taller than the walls allow is scaled down, which lowers its tops.
  const tallest = Math.max(0, ...tops);
  const squeeze = tallest > MAX_ITEM_HEIGHT ? MAX_ITEM_HEIGHT / tallest : 1;
  const outline: OutlinePart[] = [];
  parts.forEach((part, index) => {
    const position = part.geometry.getAttribute("position");
    const points: PlanPoint[] = [];
    for (let vertex = 0; vertex < position.count; vertex += 1)
      points.push(turned({ x: position.getX(vertex) - w / 2, y: position.getZ(vertex) - h / 2 }, item.rotation ?? 0));
    const shown = outlinePart(points, part.color, tops[index] * squeeze);
    if (shown) outline.push(shown);
    part.geometry.dispose();
  });
  return outline.length > 0 ? orderOutline(outline) : null;
}

export type FurnitureOutlines = {
  /** The item's outline about its pivot, or null for widgets and shapes with nothing to show. */
  outlineOf(item: OfficeItem): OutlinePart[] | null;
};

/** Outlines measured once per shape and turn; the oldest shape is dropped beyond `limit`. */
export function createFurnitureOutlines(limit = SHAPES_KEPT): FurnitureOutlines {
  const shapes = new Map<string, OutlinePart[] | null>();
  return {
    outlineOf(item) {
      if (isWidgetType(item.type)) return null;
      const key = `${shapeKey(item)}|${item.rotation ?? 0}`;
      const known = shapes.get(key);
      if (known !== undefined) return known;
      const outline = measureOutline(item);
      shapes.set(key, outline);
      if (shapes.size > limit) shapes.delete(shapes.keys().next().value!);
      return outline;
    },
  };
}
