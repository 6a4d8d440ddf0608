// The floor's frame: room areas of the flat styles, the neighbours of the
// active area, the camera and the view it derives.
import { itemFootprint, type OfficeItem, type Rect } from "./officeItems";

export type OfficeStyle = "grid" | "2d" | "isometric";
export const OFFICE_STYLES: OfficeStyle[] = ["grid", "2d", "isometric"];

export type RoomArea = Rect & { teamId: string; name: string };
export type Camera = { zoom: number; panX: number; panY: number };
export const HOME_CAMERA: Camera = { zoom: 1, panX: 0, panY: 0 };
export const DEFAULT_PLAN: Rect = { x: 0, y: 0, w: 1100, h: 780 };

const AREA_MARGIN = 36;
const EMPTY_AREA = { w: 420, h: 300, gap: 72 };

/** One area per room in the rooms' order: around its items' footprints, or an empty slot beside the default plan. */
export function roomAreas(rooms: readonly { id: string; name: string }[], items: readonly OfficeItem[]): RoomArea[] {
  return rooms.map((room, index) => {
    const footprints = items.filter((item) => item.teamId === room.id).map(itemFootprint);
    if (footprints.length === 0) {
      const column = index % 2;
      const row = Math.floor(index / 2);
      return {
        teamId: room.id,
        name: room.name,
        x: DEFAULT_PLAN.w + EMPTY_AREA.gap + column * (EMPTY_AREA.w + EMPTY_AREA.gap),
        y: EMPTY_AREA.gap + row * (EMPTY_AREA.h + EMPTY_AREA.gap),
        w: EMPTY_AREA.w,
        h: EMPTY_AREA.h,
      };
    }
    const x = Math.min(...footprints.map((rect) => rect.x)) - AREA_MARGIN;
    const y = Math.min(...footprints.map((rect) => rect.y)) - AREA_MARGIN;
    const right = Math.max(...footprints.map((rect) => rect.x + rect.w)) + AREA_MARGIN;
    const bottom = Math.max(...footprints.map((rect) => rect.y + rect.h)) + AREA_MARGIN;
    return { teamId: room.id, name: room.name, x, y, w: right - x, h: bottom - y };
  });
}

export type Direction = "left" | "right" | "up" | "down";
export type Neighbours = Partial<Record<Direction, RoomArea>>;

/** The nearest other area in each direction, by the dominant axis of the centre offset; ties to the smaller id. */
export function areaNeighbours(areas: readonly RoomArea[], activeId: string | null): Neighbours {
  const active = areas.find((area) => area.teamId === activeId);
  if (!active) return {};
  const cx = active.x + active.w / 2;
  const cy = active.y + active.h / 2;
  const best: Partial<Record<Direction, { area: RoomArea; distance: number }>> = {};
  for (const area of areas) {
    if (area.teamId === active.teamId) continue;
    const dx = area.x + area.w / 2 - cx;
    const dy = area.y + area.h / 2 - cy;
    if (dx === 0 && dy === 0) continue;
    const direction: Direction = Math.abs(dx) >= Math.abs(dy) ? (dx > 0 ? "right" : "left") : dy > 0 ? "down" : "up";
    const distance = Math.hypot(dx, dy);
    const current = best[direction];
    if (!current || distance < current.distance || (distance === current.distance && area.teamId < current.area.teamId))
      best[direction] = { area, distance };
  }
  const result: Neighbours = {};
  for (const [direction, entry] of Object.entries(best)) result[direction as Direction] = entry!.area;
  return result;
}

export function zoomLimits(style: OfficeStyle, areaCount: number): { min: number; max: number } {
  if (style === "isometric") return { min: 0.7, max: 4 };
  return { min: areaCount > 1 ? 0.336 : 0.6, max: 1 };
}

export type View = { scale: number; ox: number; oy: number; left: number; top: number; floorW: number; floorH: number };

export function deriveView(width: number, height: number, extent: Rect, camera: Camera): View {
  const base = Math.min(width / extent.w, height / extent.h);
  const scale = base * camera.zoom;
  const ox = (width - extent.w * scale) / 2 - extent.x * scale + camera.panX;
  const oy = (height - extent.h * scale) / 2 - extent.y * scale + camera.panY;
  return { scale, ox, oy, left: -ox / scale, top: -oy / scale, floorW: width / scale, floorH: height / scale };
}

/** The active area framed with room for the header and the controls. */
export function homeExtent(width: number, height: number, area: Rect | null, capped = true): Rect {
  if (!area) return DEFAULT_PLAN;
  let s = Math.min(Math.max(1, width - 136) / area.w, Math.max(1, height - 200) / area.h);
  if (capped) s = Math.min(1, s);
  const w = width / s;
  const h = height / s;
  return { x: area.x + area.w / 2 - w / 2 - 56 / s, y: area.y + area.h / 2 - h / 2 - 40 / s, w, h };
}

/** The camera within its limits: the zoom clamped, the pan keeping the extent in view. */
export function clampCamera(
  camera: Camera,
  limits: { min: number; max: number },
  width: number,
  height: number,
  extent: Rect,
): Camera {
  const zoom = Math.min(limits.max, Math.max(limits.min, camera.zoom));
  const base = Math.min(width / extent.w, height / extent.h);
  const clampAxis = (pan: number, canvas: number, size: number) => {
    const drawn = size * base * zoom;
    const slack = (canvas - drawn) / 2;
    const bound = Math.abs(slack);
    return Math.min(bound, Math.max(-bound, pan));
  };
  return { zoom, panX: clampAxis(camera.panX, width, extent.w), panY: clampAxis(camera.panY, height, extent.h) };
}

/** Zoom by a factor about a page point, keeping the plan point under it in place. */
export function zoomAbout(
  camera: Camera,
  factor: number,
  px: number,
  py: number,
  width: number,
  height: number,
  extent: Rect,
): Camera {
  const before = deriveView(width, height, extent, camera);
  const planX = (px - before.ox) / before.scale;
  const planY = (py - before.oy) / before.scale;
  const zoomed = { ...camera, zoom: camera.zoom * factor };
  const after = deriveView(width, height, extent, zoomed);
  return {
    ...zoomed,
    panX: zoomed.panX + px - (planX * after.scale + after.ox),
    panY: zoomed.panY + py - (planY * after.scale + after.oy),
  };
}

export const easeOutCubic = (t: number) => 1 - (1 - t) ** 3;
export const smoothStep = (t: number) => 3 * t * t - 2 * t * t * t;

/** Plan units per second of a walk: never slower than the floor, never longer than 0.8 s. */
export function walkSpeed(length: number, isometric: boolean): number {
  return Math.max(isometric ? 1600 : 800, length / 0.8);
}
