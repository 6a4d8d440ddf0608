// The account's projects shared by every view, the hooks that read a
// project's local folder and git settings, and project reuse.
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
export { useProjectReuse, ProjectReuseError, type ProjectTemplate } from "./store/useProjectReuse";
