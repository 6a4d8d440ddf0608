// How each room's furniture is lit: fully in lit rooms, dimmed in the others
// (more by day than by night), and with a faint warm glow in lit rooms at
// night. The merged furniture meshes carry both as numbers per vertex over the
// stretch of vertices each room's items hold (the brightness as vertex
// colours, the glow as one more attribute), so a room turning dark or lighting
// up rewrites numbers and adds no draw call.
import * as THREE from "three";
import { GLOW_COLOUR, roomMaterialScale } from "./roomGlow";

/** A stretch of a merged mesh's vertices that belongs to one room's items. */
export type RoomRange = { roomId: string | null; start: number; count: number };
/** How one room's furniture is drawn: its brightness (1 is full) and its glow (0 none, 1 full). */
export type FurnitureLight = { brightness: number; glow: number };
export type RoomLight = (roomId: string | null) => FurnitureLight;

const FULL: FurnitureLight = { brightness: 1, glow: 0 };

export function furnitureLight(lit: boolean, dark: boolean): FurnitureLight {
  return { brightness: roomMaterialScale(lit, dark), glow: lit && dark ? 1 : 0 };
}

/** How each room's furniture is lit; items of no known room are drawn fully, without glow. */
export function lightOfRooms(rooms: ReadonlyArray<{ id: string; lit: boolean }>, dark: boolean): RoomLight {
  const byRoom = new Map(rooms.map((room) => [room.id, furnitureLight(room.lit, dark)]));
  return (roomId) => (roomId === null ? FULL : (byRoom.get(roomId) ?? FULL));
}

/** What the furniture's light depends on: a new key means it is written again. */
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

function ownAttribute(geometry: THREE.BufferGeometry, name: string, size: number, fill: number): Float32Array {
  const vertices = geometry.getAttribute("position").count;
  let attribute = geometry.getAttribute(name) as THREE.BufferAttribute | undefined;
  if (!attribute || attribute.count !== vertices || attribute.itemSize !== size) {
    attribute = new THREE.BufferAttribute(new Float32Array(vertices * size).fill(fill), size);
    geometry.setAttribute(name, attribute);
  }
  attribute.needsUpdate = true;
  return attribute.array as Float32Array;
}

/** Writes the light of every room stretch into the mesh's vertex colours and glow (made when missing). */
export function writeLight(mesh: THREE.Mesh, light: RoomLight): void {
  const ranges = (mesh.userData.roomRanges ?? []) as RoomRange[];
  const colours = ownAttribute(mesh.geometry, "color", 3, 1);
  const glow = ownAttribute(mesh.geometry, "glow", 1, 0);
  for (const range of ranges) {
    const { brightness, glow: strength } = light(range.roomId);
    colours.fill(brightness, range.start * 3, (range.start + range.count) * 3);
    glow.fill(strength, range.start, range.start + range.count);
  }
}

/** Rewrites the light of every merged mesh under `merged`. */
export function relightFurniture(merged: THREE.Object3D, light: RoomLight): void {
  for (const child of merged.children) if ((child as THREE.Mesh).isMesh) writeLight(child as THREE.Mesh, light);
}

const GLOW_DECLARATIONS = "attribute float glow;\nvarying float vGlow;\n";
const EMISSIVE_LINE = "vec3 totalEmissiveRadiance = emissive;";

/**
 * The material of one merged furniture colour: Lambert with vertex colours,
 * adding the room's warm glow where the vertices' glow says so. Every merged
 * colour shares one shader program.
 */
export function furnitureMaterial(colour: THREE.ColorRepresentation): THREE.MeshLambertMaterial {
  const material = new THREE.MeshLambertMaterial({ color: colour, vertexColors: true });
  material.onBeforeCompile = (shader) => {
    shader.uniforms.glowColour = { value: GLOW_COLOUR };
    shader.vertexShader =
      GLOW_DECLARATIONS +
      shader.vertexShader.replace("#include <begin_vertex>", "#include <begin_vertex>\n\tvGlow = glow;");
    shader.fragmentShader =
      "uniform vec3 glowColour;\nvarying float vGlow;\n" +
      shader.fragmentShader.replace(EMISSIVE_LINE, "vec3 totalEmissiveRadiance = emissive + vGlow * glowColour;");
  };
  material.customProgramCacheKey = () => "furniture-glow";
  return material;
}
