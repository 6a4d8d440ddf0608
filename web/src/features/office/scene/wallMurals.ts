// A room's wall decoration painted as murals over the inner faces of its four
// walls, cut around the door openings (the lintels above a door keep theirs).
// The decoration's drawing is seeded, so every room with one decoration shows
// the same picture, running on without a seam from one wall piece to the next.
import * as THREE from "three";
import { drawWallArtwork } from "../management/drawWallArtwork";
import { isWallDecoration, type WallDecoration } from "../management/appearance";
import { WALL_HEIGHT } from "../model/projection";
import type { Door, FloorRoom, Side } from "../model/roomGeometry";
import { innerFacePlace } from "./roomSign";

/** A piece of one side's inner face that carries the mural, in plan units along the side and in height. */
export type MuralPanel = { side: Side; from: number; to: number; bottom: number; top: number };

const SIDES: Side[] = ["north", "west", "east", "south"];
const MURAL_BOTTOM = 6;
const MURAL_TOP = WALL_HEIGHT - 4;
/** One repeat of the 768 × 256 drawing along a wall keeps its proportions over the mural's height. */
export const MURAL_REPEAT = ((MURAL_TOP - MURAL_BOTTOM) * 768) / 256;
const DOOR_TOP = 80;
const INSET_FROM_FACE = 0.3;

/** The decoration a room's murals show, or null when it has none. */
export function muralDecoration(room: Pick<FloorRoom, "wallArtwork">): WallDecoration | null {
  const artwork = room.wallArtwork;
  return isWallDecoration(artwork) && artwork !== "none" ? artwork : null;
}

function sideExtent(room: FloorRoom, side: Side, wallThickness: number): [number, number] {
  const horizontal = side === "north" || side === "south";
  const low = horizontal ? room.x : room.y;
  const high = low + (horizontal ? room.w : room.h);
  return [low + wallThickness / 2, high - wallThickness / 2];
}

/** The mural pieces of a room: every side's inner face between the corners, around that side's doors. */
export function muralPanels(room: FloorRoom, doors: readonly Door[], wallThickness: number): MuralPanel[] {
  const panels: MuralPanel[] = [];
  for (const side of SIDES) {
    const [from, to] = sideExtent(room, side, wallThickness);
    let cursor = from;
    const openings = doors.filter((door) => door.side === side).sort((a, b) => a.start - b.start);
    for (const door of openings) {
      const start = Math.max(from, door.start);
      const end = Math.min(to, door.start + door.width);
      if (end <= start) continue;
      if (start > cursor) panels.push({ side, from: cursor, to: start, bottom: MURAL_BOTTOM, top: MURAL_TOP });
      panels.push({ side, from: start, to: end, bottom: DOOR_TOP, top: MURAL_TOP });
      cursor = end;
    }
    if (to > cursor) panels.push({ side, from: cursor, to, bottom: MURAL_BOTTOM, top: MURAL_TOP });
  }
  return panels;
}

// Faces that look towards -z or +x are wound the other way round to face into the room.
const REVERSED: Record<Side, boolean> = { north: false, east: false, south: true, west: true };

/** The panels as one geometry in plan space, facing into the room, the drawing repeating along each side. */
export function muralGeometry(room: FloorRoom, panels: readonly MuralPanel[], wallThickness: number) {
  const positions: number[] = [];
  const uvs: number[] = [];
  const indices: number[] = [];
  for (const panel of panels) {
    const [low] = sideExtent(room, panel.side, 0);
    const corner = (along: number, height: number) => {
      const [x, z] = innerFacePlace(room, panel.side, along, wallThickness / 2 + INSET_FROM_FACE);
      const horizontal = panel.side === "north" || panel.side === "south";
      positions.push(horizontal ? along : x, height, horizontal ? z : along);
      uvs.push((along - low) / MURAL_REPEAT, (height - MURAL_BOTTOM) / (MURAL_TOP - MURAL_BOTTOM));
    };
    const first = positions.length / 3;
    corner(panel.from, panel.bottom);
    corner(panel.to, panel.bottom);
    corner(panel.to, panel.top);
    corner(panel.from, panel.top);
    const [a, b, c, d] = [first, first + 1, first + 2, first + 3];
    indices.push(...(REVERSED[panel.side] ? [a, c, b, a, d, c] : [a, b, c, a, c, d]));
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute("uv", new THREE.Float32BufferAttribute(uvs, 2));
  geometry.setIndex(indices);
  geometry.computeVertexNormals();
  return geometry;
}

// The decoration over the wall's own colour: the mural is opaque, so it costs no blending.
function muralTexture(decoration: WallDecoration, wallColour: string, mipmaps: boolean): THREE.Texture | null {
  const drawing = document.createElement("canvas");
  drawWallArtwork(drawing, decoration);
  const canvas = document.createElement("canvas");
  canvas.width = drawing.width;
  canvas.height = drawing.height;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.fillStyle = wallColour;
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(drawing, 0, 0);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.wrapS = THREE.RepeatWrapping;
  texture.generateMipmaps = mipmaps;
  if (!mipmaps) texture.minFilter = THREE.LinearFilter;
  return texture;
}

/**
 * The room's murals as one mesh, or null when the room has no decoration (or
 * the page cannot paint). Software renderers get the texture without mipmaps.
 */
export function buildWallMurals(
  room: FloorRoom & { wallColor: string },
  doors: readonly Door[],
  wallThickness: number,
  mipmaps: boolean,
): THREE.Mesh | null {
  const decoration = muralDecoration(room);
  if (!decoration) return null;
  const texture = muralTexture(decoration, room.wallColor, mipmaps);
  if (!texture) return null;
  const mesh = new THREE.Mesh(
    muralGeometry(room, muralPanels(room, doors, wallThickness), wallThickness),
    new THREE.MeshLambertMaterial({ map: texture }),
  );
  mesh.userData.pickThrough = true;
  mesh.userData.artwork = decoration;
  return mesh;
}
