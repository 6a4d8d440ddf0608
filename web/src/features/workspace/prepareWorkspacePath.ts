import { preloadProjectBoard } from "@/features/board";
import { ProjectPageShell } from "@/features/projects";
import { projectOfPath } from "./model/layoutPaths";

/**
 * Before a window's first render: a window opened on a project's page starts
 * the page's code and its board's read at once, instead of once the layout
 * has drawn, and the page then draws without a suspended first render.
 */
export function prepareWorkspacePath(pathname: string): Promise<void> {
  const project = projectOfPath(pathname);
  if (!project) return Promise.resolve();
  preloadProjectBoard(project.id);
  return ProjectPageShell.preload();
}
