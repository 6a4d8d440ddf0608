// A project's original files: their rules, their storage and the resources page.
export * from "./model/resourceFiles";
export * from "./api/resources";
export { useProjectResources } from "./model/useProjectResources";
export { ProjectResourcesView } from "./components/ProjectResourcesView";
