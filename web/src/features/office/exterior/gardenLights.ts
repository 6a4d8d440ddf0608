// The garden's lights at night: a warm glow on the ground around every garden
// light (all of them one mesh) and a warm lamp in up to six of them, evenly
// chosen. The lamps are a fixed set shown all night, so the number of lights
// in the scene does not change with the garden.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import type { FloorRoom } from "../model/roomGeometry";
import { GROUND_Y, roomsKey } from "./exteriorBuilder";
import { gardenLayout, type GardenProp } from "./gardenLayout";

const GLOW_SIZE = 380;
const GLOW_OPACITY = 0.35;
const GLOW_TEXTURE_SIZE = 64;
const GLOW_RGB = [255, 199, 113] as const;
export const MAX_GARDEN_LAMPS = 6;
const LAMP = { colour: "#ffd39a", intensity: 4.3, height: 118, reach: 380 };

/** Up to six of the garden's lights, spread evenly over their order. */
export function gardenLampPlaces(props: readonly GardenProp[]): GardenProp[] {
  const lights = props.filter((prop) => prop.kind === "light");
  const count = Math.min(MAX_GARDEN_LAMPS, lights.length);
  return Array.from({ length: count }, (_, index) => lights[Math.floor((index * lights.length) / count)]);
}

/** The glow's alpha (0–255) at a texel: full in the middle, falling off with the square of the distance. */
export function glowAlpha(x: number, y: number, size = GLOW_TEXTURE_SIZE): number {
  const half = size / 2;
  const distance = Math.hypot(x + 0.5 - half, y + 0.5 - half) / half;
  return Math.round(255 * Math.max(0, 1 - distance * distance));
}

function glowTexture(): THREE.Texture {
  const pixels = new Uint8Array(GLOW_TEXTURE_SIZE * GLOW_TEXTURE_SIZE * 4);
  for (let y = 0; y < GLOW_TEXTURE_SIZE; y += 1)
    for (let x = 0; x < GLOW_TEXTURE_SIZE; x += 1)
      pixels.set([...GLOW_RGB, glowAlpha(x, y)], (y * GLOW_TEXTURE_SIZE + x) * 4);
  const texture = new THREE.DataTexture(pixels, GLOW_TEXTURE_SIZE, GLOW_TEXTURE_SIZE);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.magFilter = THREE.LinearFilter;
  texture.minFilter = THREE.LinearFilter;
  texture.needsUpdate = true;
  return texture;
}

function glowMesh(lights: readonly GardenProp[], material: THREE.Material): THREE.Mesh | null {
  if (lights.length === 0) return null;
  const squares = lights.map((light) =>
    new THREE.PlaneGeometry(GLOW_SIZE, GLOW_SIZE).rotateX(-Math.PI / 2).translate(light.x, GROUND_Y + 0.9, light.y),
  );
  const geometry = mergeGeometries(squares);
  squares.forEach((square) => square.dispose());
  return geometry ? new THREE.Mesh(geometry, material) : null;
}

/** The garden's night lights in a scene: shown at night only, and never on low-end devices. */
export function createGardenLights(scene: THREE.Scene) {
  const root = new THREE.Group();
  root.visible = false;
  scene.add(root);
  const material = new THREE.MeshBasicMaterial({
    map: glowTexture(),
    transparent: true,
    opacity: GLOW_OPACITY,
    blending: THREE.AdditiveBlending,
    depthWrite: false,
  });
  const lamps = Array.from({ length: MAX_GARDEN_LAMPS }, () => {
    const lamp = new THREE.PointLight(LAMP.colour, 0, LAMP.reach, 0);
    root.add(lamp);
    return lamp;
  });
  let glow: THREE.Mesh | null = null;
  let gardenKey = "";
  return {
    update(rooms: readonly FloorRoom[], dark: boolean, enabled: boolean): void {
      root.visible = dark && enabled;
      const key = roomsKey(rooms);
      if (!root.visible || key === gardenKey) return;
      gardenKey = key;
      if (glow) {
        root.remove(glow);
        glow.geometry.dispose();
      }
      const lights = rooms.length > 0 ? gardenLayout(rooms).props.filter((prop) => prop.kind === "light") : [];
      glow = glowMesh(lights, material);
      if (glow) root.add(glow);
      const places = gardenLampPlaces(lights);
      lamps.forEach((lamp, index) => {
        const place = places[index];
        lamp.intensity = place ? LAMP.intensity : 0;
        if (place) lamp.position.set(place.x, LAMP.height, place.y);
      });
    },
  };
}
