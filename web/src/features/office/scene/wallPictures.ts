// Framed pictures on a room's longest free solid wall, painted from one of
// three palettes chosen by the room's id, so each room keeps its own.
import * as THREE from "three";
import { paintedMaterial } from "./paintedSurfaces";
import { innerFacePlace, type FreeWall } from "./roomSign";

const MIN_ART_WALL = 140;
const TWO_PICTURES_FROM = 324;
const PICTURE_END_MARGIN = 12;
const PICTURE_CENTRE_Y = 58;
const FRAME_COLOUR = "#3d3a35";
const PALETTES = [
  ["#d9b26f", "#7a9e7e", "#e8dcc4", "#35565f"],
  ["#c8553d", "#f2d0a4", "#588b8b", "#28363d"],
  ["#8e7cc3", "#f1c6b8", "#4d6a8a", "#fbf3e4"],
];

/** The room id's hash: h = h × 31 + character code, as a 32-bit unsigned number. */
export function roomHash(id: string): number {
  let hash = 0;
  for (let index = 0; index < id.length; index += 1) hash = (Math.imul(hash, 31) + id.charCodeAt(index)) >>> 0;
  return hash;
}

/** The wall for the pictures: the longest solid stretch of at least 140, north and west walls first on a tie. */
export function artWall(walls: readonly FreeWall[]): FreeWall | null {
  const order = ["north", "west", "east", "south"];
  const length = (wall: FreeWall) => wall.to - wall.from;
  return (
    walls
      .filter((wall) => wall.solid && length(wall) >= MIN_ART_WALL)
      .sort((a, b) => length(b) - length(a) || order.indexOf(a.side) - order.indexOf(b.side))[0] ?? null
  );
}

/** The pictures of a stretch: how many (two past 324), their width (min(32, 17% of the stretch less 24)) and centres. */
export function picturePlaces(wall: FreeWall): { width: number; centres: number[] } {
  const length = wall.to - wall.from;
  const width = Math.min(32, 0.17 * (length - 24));
  const first = wall.from + PICTURE_END_MARGIN + width / 2;
  const last = wall.to - PICTURE_END_MARGIN - width / 2;
  return { width, centres: length > TWO_PICTURES_FROM ? [first, last] : [first] };
}

/** The palette of a room's picture: the room's hash plus the picture's index. */
export function pictureColours(roomId: string, index: number): string[] {
  return PALETTES[(roomHash(roomId) + index) % PALETTES.length];
}

// A simple abstract picture: a ground, a horizon band and a sun, in the palette's colours.
function paint(colours: string[]): THREE.Texture | null {
  const canvas = document.createElement("canvas");
  canvas.width = 128;
  canvas.height = 96;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.fillStyle = colours[2];
  context.fillRect(0, 0, 128, 96);
  context.fillStyle = colours[1];
  context.fillRect(0, 58, 128, 38);
  context.fillStyle = colours[3];
  context.fillRect(0, 80, 128, 16);
  context.fillStyle = colours[0];
  context.beginPath();
  context.arc(88, 36, 16, 0, Math.PI * 2);
  context.fill();
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

/** The framed pictures on `wall`'s inner face, as one group (empty when nothing can be painted). */
export function buildWallPictures(
  room: { id: string; x: number; y: number; w: number; h: number },
  wall: FreeWall,
  wallThickness: number,
): THREE.Group {
  const group = new THREE.Group();
  const { width, centres } = picturePlaces(wall);
  const height = (width * 3) / 4;
  centres.forEach((along, index) => {
    const texture = paint(pictureColours(room.id, index));
    if (!texture) return;
    const picture = new THREE.Group();
    const frame = new THREE.Mesh(
      new THREE.BoxGeometry(width + 4, height + 4, 1.5),
      new THREE.MeshLambertMaterial({ color: FRAME_COLOUR }),
    );
    const canvas = new THREE.Mesh(new THREE.PlaneGeometry(width, height), paintedMaterial(texture));
    canvas.position.z = 0.8;
    picture.add(frame, canvas);
    const [x, z, turn] = innerFacePlace(room, wall.side, along, wallThickness / 2 + 0.75);
    picture.position.set(x, PICTURE_CENTRE_Y, z);
    picture.rotation.y = turn;
    group.add(picture);
  });
  return group;
}

/** The art wall's stretch the pictures leave free, for a sign on the same wall. */
export function spaceBesidePictures(wall: FreeWall): FreeWall {
  const { width, centres } = picturePlaces(wall);
  const taken = 2 * PICTURE_END_MARGIN + width;
  return { ...wall, from: wall.from + taken, to: centres.length > 1 ? wall.to - taken : wall.to };
}
