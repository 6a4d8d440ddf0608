// How bright each room's furniture is drawn: fully in lit rooms, dimmed in the
// others (more by day than by night). The merged furniture meshes carry the
// brightness as vertex colours over the stretch of vertices each room's items
// hold, so a room turning dark rewrites numbers and adds no draw call.
import * as THREE from "three";

/** A stretch of a merged mesh's vertices that belongs to one room's items. */
export type RoomRange = { roomId: string | null; start: number; count: number };
export type Brightness = (roomId: string | null) => number;

const UNLIT_BY_DAY = 0.38;
const UNLIT_BY_NIGHT = 0.7;

export function roomBrightness(lit: boolean, dark: boolean): number {
  if (lit) return 1;
  return dark ? UNLIT_BY_NIGHT : UNLIT_BY_DAY;
}

/** The brightness of each room's furniture; items of no known room are drawn fully. */
export function brightnessOfRooms(rooms: ReadonlyArray<{ id: string; lit: boolean }>, dark: boolean): Brightness {
  const byRoom = new Map(rooms.map((room) => [room.id, roomBrightness(room.lit, dark)]));
  return (roomId) => (roomId === null ? 1 : (byRoom.get(roomId) ?? 1));
}

/** What the furniture's brightness depends on: a new key means it is written again. */
export function lightKey(rooms: ReadonlyArray<{ id: string; lit: boolean }>, dark: boolean): string {
  return `${dark}:${rooms
    .filter((room) => !room.lit)
    .map((room) => room.id)
    .sort()
    .join(",")}`;
}

/** The room stretches of parts merged in this order, each part holding `count` vertices. */
export function rangesOf(parts: ReadonlyArray<{ roomId: string | null; count: number }>): RoomRange[] {
  const ranges: RoomRange[] = [];
  let start = 0;
  for (const { roomId, count } of parts) {
    const last = ranges[ranges.length - 1];
    if (last && last.roomId === roomId && last.start + last.count === start) last.count += count;
    else ranges.push({ roomId, start, count });
    start += count;
  }
  return ranges;
}

/** Writes the brightness of every room stretch into the mesh's vertex colours (made when missing). */
export function writeBrightness(mesh: THREE.Mesh, brightness: Brightness): void {
  const ranges = (mesh.userData.roomRanges ?? []) as RoomRange[];
  const geometry = mesh.geometry;
  const vertices = geometry.getAttribute("position").count;
  let colours = geometry.getAttribute("color") as THREE.BufferAttribute | undefined;
  if (!colours || colours.count !== vertices) {
    colours = new THREE.BufferAttribute(new Float32Array(vertices * 3).fill(1), 3);
    geometry.setAttribute("color", colours);
  }
  const values = colours.array as Float32Array;
  for (const range of ranges) values.fill(brightness(range.roomId), range.start * 3, (range.start + range.count) * 3);
  colours.needsUpdate = true;
}

/** Rewrites the brightness of every merged mesh under `merged`. */
export function relightFurniture(merged: THREE.Object3D, brightness: Brightness): void {
  for (const child of merged.children)
    if ((child as THREE.Mesh).isMesh) writeBrightness(child as THREE.Mesh, brightness);
}
