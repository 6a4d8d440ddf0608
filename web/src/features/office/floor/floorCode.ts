// The floor's code and its 3D scene's, fetched while the office's data loads
// (or, in a window opened on the office, beside the workspace's code).
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { loadSceneModule } from "./sceneModule";

export const OfficeLiveView = preloadableLazy(() => import("./OfficeLiveView").then((module) => module.OfficeLiveView));

export function preloadFloor(): void {
  void OfficeLiveView.preload();
  void loadSceneModule().catch(() => undefined);
}
