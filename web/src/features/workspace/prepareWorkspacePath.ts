import { lastCurrentAccountId } from "@/features/auth";
import { projectOfPath } from "./model/layoutPaths";
import { isWorkspacePath, preloadWorkspace } from "./routes";

/**
 * Before a window's first render: a window opened on a workspace page loads
 * the workspace's code, and one opened on a project's page starts the page's
 * code and its board's read at once, instead of once the layout has drawn; the
 * page then draws without a suspended first render. A window opened on the
 * office starts the office's first reads and its code beside the workspace's.
 */
export async function prepareWorkspacePath(pathname: string): Promise<void> {
  if (!isWorkspacePath(pathname)) return;
  const project = projectOfPath(pathname);
  // the office reads for itself if this fails
  if (pathname === OFFICE_PATH) startOfficeReads().catch(() => undefined);
  await Promise.all([preloadWorkspace(), project ? prepareProjectPage(project.id) : undefined]);
}

const OFFICE_PATH = "/dashboard";

async function startOfficeReads(): Promise<void> {
  const { prepareOffice } = await import("@/features/office");
  prepareOffice(lastCurrentAccountId());
}

async function prepareProjectPage(projectId: string): Promise<void> {
  const [{ preloadProjectBoard }, { ProjectPageShell }] = await Promise.all([
    import("@/features/board"),
    import("@/features/projects"),
  ]);
  preloadProjectBoard(projectId);
  await ProjectPageShell.preload();
}
