// The light of the rooms at night and by day: unlit rooms show their
// materials dimmed; lit rooms at night glow faintly warm and, on devices that
// can afford it, get a warm lamp above their centre. The lamps are a fixed
// set shown all night, the unused ones turned down, so people moving between
// rooms never change the number of lights (that would build every shader again).
import * as THREE from "three";

/** The warm glow lit rooms add at night: 18% of "#ffd9a6". */
export const GLOW_COLOUR = new THREE.Color("#ffd9a6").multiplyScalar(0.18);
export const MAX_ROOM_LAMPS = 6;
const LAMP_COLOUR = "#ffd39a";
const LAMP_INTENSITY = 0.9;
const LAMP_HEIGHT = 110;
const LAMP_REACH = 0.85;

/** How much a room's own materials are multiplied by: fully when lit, else 38% by day and 70% by night. */
export function roomMaterialScale(lit: boolean, dark: boolean): number {
  if (lit) return 1;
  return dark ? 0.7 : 0.38;
}

/**
 * Lights a freshly built room's meshes: dims them when the room is unlit, adds
 * the warm glow to every lit material but artwork (textured surfaces) when it
 * is lit at night.
 */
export function lightRoom(room: THREE.Object3D, lit: boolean, dark: boolean): void {
  const scale = roomMaterialScale(lit, dark);
  room.traverse((node) => {
    const mesh = node as THREE.Mesh;
    if (!mesh.isMesh) return;
    for (const material of Array.isArray(mesh.material) ? mesh.material : [mesh.material]) {
      const lambert = material as THREE.MeshLambertMaterial;
      if (!lambert.color) continue;
      if (scale !== 1) lambert.color.multiplyScalar(scale);
      else if (dark && lambert.isMeshLambertMaterial && !lambert.map) lambert.emissive.copy(GLOW_COLOUR);
    }
  });
}

export type RoomLamp = { x: number; y: number; z: number; distance: number };

/** The warm lamps of the lit rooms at night (at most six, in the rooms' order); none by day. */
export function roomLamps(
  rooms: ReadonlyArray<{ x: number; y: number; w: number; h: number; lit: boolean }>,
  dark: boolean,
): RoomLamp[] {
  if (!dark) return [];
  return rooms
    .filter((room) => room.lit)
    .slice(0, MAX_ROOM_LAMPS)
    .map((room) => ({
      x: room.x + room.w / 2,
      y: LAMP_HEIGHT,
      z: room.y + room.h / 2,
      distance: Math.max(room.w, room.h) * LAMP_REACH,
    }));
}

/** The rooms' lamps in a scene: shown at night only, and never on low-end devices. */
export function createRoomLamps(scene: THREE.Scene) {
  const lamps = Array.from({ length: MAX_ROOM_LAMPS }, () => {
    // No fall-off with distance: the lamp reaches evenly up to its distance, as the room's own light.
    const lamp = new THREE.PointLight(LAMP_COLOUR, 0, 0, 0);
    lamp.visible = false;
    scene.add(lamp);
    return lamp;
  });
  let shownKey = "";
  return {
    /** Places the lamps; whether anything changed. */
    update(wanted: RoomLamp[], enabled: boolean, dark: boolean): boolean {
      const key = JSON.stringify([enabled && dark, wanted]);
      if (key === shownKey) return false;
      shownKey = key;
      lamps.forEach((lamp, index) => {
        const place = wanted[index];
        lamp.visible = enabled && dark;
        lamp.intensity = place ? LAMP_INTENSITY : 0;
        if (place) {
          lamp.position.set(place.x, place.y, place.z);
          lamp.distance = place.distance;
        }
      });
      return true;
    },
    get lamps(): readonly THREE.PointLight[] {
      return lamps;
    },
  };
}
