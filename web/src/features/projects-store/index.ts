// The account's projects shared by every view, the hooks that read a
// project's local folder and git settings.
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
