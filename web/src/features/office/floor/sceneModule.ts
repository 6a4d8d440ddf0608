// The 3D scene's code: fetched while the office's data loads and held once
// in, so that the 3D floor starts its scene in the turn it mounts instead of
// waiting behind the page's other work for the import to answer.
import { loadOnce } from "@/ui/lazy/preloadableLazy";

export type SceneModule = typeof import("../scene/officeScene");

let loaded: SceneModule | null = null;

/** Loads the scene's code once; a failed load is tried again by the next call. */
export const loadSceneModule = loadOnce(() => import("../scene/officeScene").then((module) => (loaded = module)));

/** The scene's code when it is already in, else null. */
export const loadedSceneModule = (): SceneModule | null => loaded;
