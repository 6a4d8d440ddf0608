// The floor's painted surfaces (room signs, pictures, glass panes) share one
// shader: unlit, textured and blended. A software renderer builds every
// distinct shader and its pipeline while drawing the first frame, about a
// tenth of a second each, so each shader fewer brings that frame forward.
import * as THREE from "three";
import { WALL_HEIGHT } from "../model/projection";

const PANE = "rgb(182 214 210 / 20%)";
const FROSTED_BAND = "rgb(211 227 220 / 32%)";
const BAND_AT = 0.38;
const BAND_HEIGHT = 0.1;

/** The material of a painted surface: `texture` drawn as it is, blended over what lies behind. */
export function paintedMaterial(texture: THREE.Texture, depthWrite = true): THREE.MeshBasicMaterial {
  return new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite });
}

/** A glass wall's pane ("#b6d6d2" at 20%) with its frosted band ("#d3e3dc" at 32%) at 38% of the wall's height. */
export function glassMaterial(): THREE.MeshBasicMaterial {
  const canvas = document.createElement("canvas");
  canvas.width = 4;
  canvas.height = 64;
  const context = canvas.getContext("2d");
  if (!context)
    return new THREE.MeshBasicMaterial({ color: "#b6d6d2", transparent: true, opacity: 0.2, depthWrite: false });
  context.fillStyle = PANE;
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.clearRect(0, (1 - BAND_AT - BAND_HEIGHT / 2) * canvas.height, canvas.width, BAND_HEIGHT * canvas.height);
  context.fillStyle = FROSTED_BAND;
  context.fillRect(0, (1 - BAND_AT - BAND_HEIGHT / 2) * canvas.height, canvas.width, BAND_HEIGHT * canvas.height);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return paintedMaterial(texture, false);
}

/** Maps a wall piece's texture height to the wall's, so that a piece above a door shows that stretch of the pane. */
export function spanWallHeight(geometry: THREE.BufferGeometry, bottom: number, height: number): void {
  const position = geometry.getAttribute("position");
  const uv = geometry.getAttribute("uv");
  for (let index = 0; index < uv.count; index += 1)
    uv.setY(index, (bottom + position.getY(index) + height / 2) / WALL_HEIGHT);
  uv.needsUpdate = true;
}
