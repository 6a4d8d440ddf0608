// The scene's lights by day and by night (the dark theme is the night).
import type * as THREE from "three";

type LightLook = { color: string; intensity: number };
export type ThemeLights = {
  exposure: number;
  sky: string;
  ground: string;
  hemisphere: number;
  sun: LightLook;
  fill: LightLook;
};

const DAY: ThemeLights = {
  exposure: 1.05,
  sky: "#fff7e5",
  ground: "#60704a",
  hemisphere: 1.15,
  sun: { color: "#fff3df", intensity: 3.2 },
  fill: { color: "#d5e5f1", intensity: 0.45 },
};
const NIGHT: ThemeLights = {
  exposure: 1.15,
  sky: "#9dbce8",
  ground: "#172a30",
  hemisphere: 0.48,
  sun: { color: "#a6c5ff", intensity: 0.65 },
  fill: { color: "#6c8fc3", intensity: 0.18 },
};

export function themeLights(dark: boolean): ThemeLights {
  return dark ? NIGHT : DAY;
}

/** Sets the renderer's exposure and the three theme lights for the day or the night. */
export function applyThemeLights(
  renderer: THREE.WebGLRenderer,
  lights: { hemisphere: THREE.HemisphereLight; sun: THREE.DirectionalLight; fill: THREE.DirectionalLight },
  dark: boolean,
): void {
  const look = themeLights(dark);
  renderer.toneMappingExposure = look.exposure;
  lights.hemisphere.color.set(look.sky);
  lights.hemisphere.groundColor.set(look.ground);
  lights.hemisphere.intensity = look.hemisphere;
  for (const [light, { color, intensity }] of [
    [lights.sun, look.sun],
    [lights.fill, look.fill],
  ] as const) {
    light.color.set(color);
    light.intensity = intensity;
  }
}
