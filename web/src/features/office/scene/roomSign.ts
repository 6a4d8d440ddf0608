// A room's name sign: the name painted on the inside of its longest free wall.
import * as THREE from "three";
import type { Side } from "../model/roomGeometry";
import { paintedMaterial } from "./paintedSurfaces";

/** A full-height stretch of wall with no door, on one side of a room. */
export type FreeWall = { side: Side; from: number; to: number; solid: boolean };

const SIDE_ORDER: Side[] = ["north", "west", "east", "south"];
const SIGN_HEIGHT = 36;
const SIGN_MARGIN = 10;
const SIGN_CENTRE_Y = 62;
const FONT_PX = 80;

/**
 * A point `inset` in front of the inner face of a room's wall, `along` it, and
 * the turn about the vertical that makes a plane facing +z face into the room.
 */
export function innerFacePlace(
  room: { x: number; y: number; w: number; h: number },
  side: Side,
  along: number,
  inset: number,
): [x: number, z: number, turn: number] {
  switch (side) {
    case "north":
      return [along, room.y + inset, 0];
    case "south":
      return [along, room.y + room.h - inset, Math.PI];
    case "west":
      return [room.x + inset, along, Math.PI / 2];
    case "east":
      return [room.x + room.w - inset, along, -Math.PI / 2];
  }
}

/** Where the sign goes: the longest solid stretch (north and west first on a tie), else the longest of any finish. */
export function signWall(walls: readonly FreeWall[]): FreeWall | null {
  const length = (wall: FreeWall) => wall.to - wall.from;
  const usable = walls.filter((wall) => length(wall) > 2 * SIGN_MARGIN);
  const pool = usable.some((wall) => wall.solid) ? usable.filter((wall) => wall.solid) : usable;
  return (
    [...pool].sort((a, b) => length(b) - length(a) || SIDE_ORDER.indexOf(a.side) - SIDE_ORDER.indexOf(b.side))[0] ??
    null
  );
}

/** Light lettering on dark walls (luminance below 130), dark lettering otherwise. */
export function signColour(wallColour: string): string {
  const { r, g, b } = new THREE.Color(wallColour);
  const luminance = 255 * (0.299 * r + 0.587 * g + 0.114 * b);
  return luminance < 130 ? "#f7f5ee" : "#46515b";
}

function signTexture(name: string, colour: string): { texture: THREE.CanvasTexture; aspect: number } | null {
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) return null;
  const font = `600 ${FONT_PX}px system-ui`;
  context.font = font;
  canvas.width = Math.ceil(context.measureText(name).width) + FONT_PX / 2;
  canvas.height = Math.round(FONT_PX * 1.4);
  context.font = font;
  context.fillStyle = colour;
  context.textAlign = "center";
  context.textBaseline = "middle";
  context.fillText(name, canvas.width / 2, canvas.height / 2);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return { texture, aspect: canvas.width / canvas.height };
}

/**
 * The sign's mesh on the inner face of `wall` of the room, or null when the
 * room has no wall for it (or the page cannot paint text).
 */
export function buildRoomSign(
  room: { x: number; y: number; w: number; h: number; name: string; wallColor: string },
  wall: FreeWall,
  wallThickness: number,
): THREE.Mesh | null {
  const painted = room.name.trim() ? signTexture(room.name.trim(), signColour(room.wallColor)) : null;
  if (!painted) return null;
  const free = wall.to - wall.from - 2 * SIGN_MARGIN;
  const width = Math.min(free, SIGN_HEIGHT * painted.aspect);
  const height = width / painted.aspect;
  const sign = new THREE.Mesh(new THREE.PlaneGeometry(width, height), paintedMaterial(painted.texture, false));
  const [x, z, turn] = innerFacePlace(room, wall.side, (wall.from + wall.to) / 2, wallThickness / 2 + 0.5);
  sign.position.set(x, SIGN_CENTRE_Y, z);
  sign.rotation.y = turn;
  sign.userData.pickThrough = true;
  return sign;
}
