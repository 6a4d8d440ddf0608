// The 3D scene's code, loaded once: fetched while the office's data loads and
// taken by the 3D floor when it mounts.
import { loadOnce } from "@/ui/lazy/preloadableLazy";

export type SceneModule = typeof import("../scene/officeScene");

/** Loads the scene's code once; a failed load is tried again by the next call. */
export const loadSceneModule = loadOnce(() => import("../scene/officeScene"));
