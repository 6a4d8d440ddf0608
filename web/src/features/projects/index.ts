// Projects and what this computer keeps for each.
export * from "./settings";
export * from "./store/projectsApi";
export {
  PROJECTS_CHANGED_EVENT,
  PROJECTS_FRESH_MS,
  emitProjectsChanged,
  reloadProjects,
  type ProjectsState,
} from "./store/projectsStore";
export * from "./store/useProjects";
export * from "./store/projectHooks";
