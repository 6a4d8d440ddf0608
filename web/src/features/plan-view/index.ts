// The project's plan page.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
// The view loads when first shown.
export const ProjectPlanView = preloadableLazy(() =>
  import("./components/ProjectPlanView").then((module) => module.ProjectPlanView),
);
