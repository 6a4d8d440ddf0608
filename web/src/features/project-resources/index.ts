// A project's original files: their rules, their storage and the resources page.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export * from "./model/resourceFiles";
export * from "./api/resources";
export { useProjectResources } from "./model/useProjectResources";
export * from "./model/analysisSources";
export { convertProjectDocument } from "./api/documentText";
// The view loads when first shown.
export const ProjectResourcesView = preloadableLazy(() =>
  import("./components/ProjectResourcesView").then((module) => module.ProjectResourcesView),
);
