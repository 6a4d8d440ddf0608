// A room's trim: the skirting along its solid walls, the slats of its wood
// walls, the frames and leaves of its doors and the frames and mullions of
// its glass walls. All of it is one mesh per
// room with its colours per vertex, drawn by the furniture's shader, so the
// trim costs one draw call a room and no shader of its own.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import { WALL_HEIGHT } from "../model/projection";
import type { Rect } from "../model/officeItems";
import type { Door, Side, WallFinish, WallSegment } from "../model/roomGeometry";
import { furnitureMaterial } from "./furnitureDimming";

const SKIRTING = { colour: "#f6f3ed", height: 6, depth: 2 };
const POST_WIDTH = 4;
const LINTEL_TOP = 85;
const DOOR_HEIGHT = 80;
const OUTSIDE_FRAME = "#48585a";
const INNER_FRAME = "#c4a37a";
const GLASS_FRAME = { colour: OUTSIDE_FRAME, rail: 3, mullion: 3, every: 110 };
const SLATS = { colours: ["#bb9866", "#c4a374", "#ad895c"], rail: "#a48154", width: 8, every: 12, depth: 2 };
const LEAF = { wood: "#bc9b6b", solid: "#91a6aa", depth: 2 };

/** A box of trim: `from`–`to` along its wall, `bottom`–`top` high, `depth` thick, `offset` from the wall's line into the room. */
export type TrimPiece = {
  side: Side;
  from: number;
  to: number;
  bottom: number;
  top: number;
  depth: number;
  offset: number;
  colour: string;
};

export type FinishedSegment = WallSegment & { finish: WallFinish };

function doorsOn(segment: WallSegment, doors: readonly Door[]): Door[] {
  return doors
    .filter(
      (door) => door.side === segment.side && door.start >= segment.start && door.start + door.width <= segment.end,
    )
    .sort((a, b) => a.start - b.start);
}

/** The stretches of a segment between its door openings. */
function stretchesBetween(segment: WallSegment, openings: readonly Door[]): Array<[number, number]> {
  const stretches: Array<[number, number]> = [];
  let cursor = segment.start;
  for (const door of openings) {
    if (door.start > cursor) stretches.push([cursor, door.start]);
    cursor = door.start + door.width;
  }
  if (cursor < segment.end) stretches.push([cursor, segment.end]);
  return stretches;
}

function doorFrame(side: Side, door: Door, wallThickness: number, glassWall: boolean): TrimPiece[] {
  const colour = door.neighbor === null || glassWall ? OUTSIDE_FRAME : INNER_FRAME;
  const frame = { side, depth: wallThickness + 2, offset: 0, colour };
  const left = door.start - POST_WIDTH;
  const right = door.start + door.width + POST_WIDTH;
  return [
    { ...frame, from: left, to: door.start, bottom: 0, top: LINTEL_TOP },
    { ...frame, from: door.start + door.width, to: right, bottom: 0, top: LINTEL_TOP },
    { ...frame, from: left, to: right, bottom: DOOR_HEIGHT, top: LINTEL_TOP },
  ];
}

function glassFrame(side: Side, [from, to]: [number, number], wallThickness: number): TrimPiece[] {
  const frame = { side, depth: wallThickness + 1, offset: 0, colour: GLASS_FRAME.colour };
  const pieces: TrimPiece[] = [
    { ...frame, from, to, bottom: 0, top: GLASS_FRAME.rail },
    { ...frame, from, to, bottom: WALL_HEIGHT - GLASS_FRAME.rail, top: WALL_HEIGHT },
  ];
  const panes = Math.max(1, Math.round((to - from) / GLASS_FRAME.every));
  for (let index = 1; index < panes; index += 1) {
    const at = from + ((to - from) * index) / panes;
    pieces.push({
      ...frame,
      from: at - GLASS_FRAME.mullion / 2,
      to: at + GLASS_FRAME.mullion / 2,
      bottom: 0,
      top: WALL_HEIGHT,
    });
  }
  return pieces;
}

/** The inner face of a wood wall: slats in three shades between a bottom and a top rail. */
function woodSlats(side: Side, [from, to]: [number, number], wallThickness: number): TrimPiece[] {
  const face = { side, depth: SLATS.depth, offset: wallThickness / 2 + SLATS.depth / 2 };
  const pieces: TrimPiece[] = [
    { ...face, from, to, bottom: 0, top: 4, colour: SLATS.rail },
    { ...face, from, to, bottom: WALL_HEIGHT - 4, top: WALL_HEIGHT, colour: SLATS.rail },
  ];
  const count = Math.floor((to - from) / SLATS.every);
  const start = from + (to - from - count * SLATS.every) / 2;
  for (let index = 0; index < count; index += 1) {
    const left = start + index * SLATS.every + (SLATS.every - SLATS.width) / 2;
    const colour = SLATS.colours[index % SLATS.colours.length];
    pieces.push({ ...face, from: left, to: left + SLATS.width, bottom: 4, top: WALL_HEIGHT - 4, colour });
  }
  return pieces;
}

/** A door's leaf between rooms, standing open flat against the wall beside the opening (glass leaves are left out). */
function doorLeaf(segment: FinishedSegment, door: Door, wallThickness: number): TrimPiece[] {
  if (!door.leaf || door.neighbor === null || segment.finish === "glass") return [];
  const before = door.start - POST_WIDTH - door.width;
  const from = before >= segment.start ? before : door.start + door.width + POST_WIDTH;
  return [
    {
      side: segment.side,
      from,
      to: from + door.width,
      bottom: 0,
      top: DOOR_HEIGHT,
      depth: LEAF.depth,
      offset: wallThickness / 2 + SKIRTING.depth + LEAF.depth / 2,
      colour: LEAF[segment.finish],
    },
  ];
}

/** The trim of the segments a room builds, with their finishes and the room's doors. */
export function trimPieces(
  segments: readonly FinishedSegment[],
  doors: readonly Door[],
  wallThickness: number,
): TrimPiece[] {
  return segments.flatMap((segment) => {
    const openings = doorsOn(segment, doors);
    const stretches = stretchesBetween(segment, openings);
    const frames = openings.flatMap((door) => [
      ...doorFrame(segment.side, door, wallThickness, segment.finish === "glass"),
      ...doorLeaf(segment, door, wallThickness),
    ]);
    if (segment.finish === "glass")
      return [...frames, ...stretches.flatMap((stretch) => glassFrame(segment.side, stretch, wallThickness))];
    if (segment.finish === "wood")
      return [...frames, ...stretches.flatMap((stretch) => woodSlats(segment.side, stretch, wallThickness))];
    const skirting = stretches.map(([from, to]) => ({
      side: segment.side,
      from,
      to,
      bottom: 0,
      top: SKIRTING.height,
      depth: SKIRTING.depth,
      offset: wallThickness / 2 + SKIRTING.depth / 2,
      colour: SKIRTING.colour,
    }));
    return [...frames, ...skirting];
  });
}

const INWARD: Record<Side, 1 | -1> = { north: 1, west: 1, south: -1, east: -1 };

function pieceGeometry(room: Rect, piece: TrimPiece): THREE.BufferGeometry {
  const horizontal = piece.side === "north" || piece.side === "south";
  const length = piece.to - piece.from;
  const height = piece.top - piece.bottom;
  const geometry = new THREE.BoxGeometry(horizontal ? length : piece.depth, height, horizontal ? piece.depth : length);
  const line = { north: room.y, south: room.y + room.h, west: room.x, east: room.x + room.w }[piece.side];
  const across = line + INWARD[piece.side] * piece.offset;
  const along = (piece.from + piece.to) / 2;
  const y = piece.bottom + height / 2;
  if (horizontal) geometry.translate(along, y, across);
  else geometry.translate(across, y, along);
  const colour = new THREE.Color(piece.colour);
  const colours = new Float32Array(geometry.getAttribute("position").count * 3);
  for (let index = 0; index < colours.length; index += 3) colour.toArray(colours, index);
  geometry.setAttribute("color", new THREE.BufferAttribute(colours, 3));
  geometry.setAttribute("glow", new THREE.BufferAttribute(new Float32Array(colours.length / 3), 1));
  return geometry;
}

/** The room's trim as one mesh, or null when it has none. */
export function buildRoomTrim(room: Rect, pieces: readonly TrimPiece[]): THREE.Mesh | null {
  if (pieces.length === 0) return null;
  const parts = pieces.map((piece) => pieceGeometry(room, piece));
  const geometry = mergeGeometries(parts);
  parts.forEach((part) => part.dispose());
  if (!geometry) return null;
  const mesh = new THREE.Mesh(geometry, furnitureMaterial("#ffffff"));
  mesh.receiveShadow = true;
  mesh.userData.pickThrough = true;
  return mesh;
}
