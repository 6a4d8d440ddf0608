import { lastCurrentAccountId } from "@/features/auth";
import { prepareOffice } from "@/features/office";
import { projectOfPath } from "./model/layoutPaths";
import { isWorkspacePath, preloadWorkspace } from "./routes";

/**
 * Before a window's first render: a window opened on a workspace page loads
 * the workspace's code, and one opened on a project's page starts the page's
 * code and its board's read at once, instead of once the layout has drawn; the
 * page then draws without a suspended first render. A window opened on the
 * office starts the office's first reads and its code beside the workspace's,
 * at once: the office's entry is part of this module's code, so the reads
 * wait for no module loaded on demand (behind the workspace's scripts and
 * texts, that import answered 150–250 ms later).
 */
export async function prepareWorkspacePath(pathname: string): Promise<void> {
  if (!isWorkspacePath(pathname)) return;
  const project = projectOfPath(pathname);
  if (pathname === OFFICE_PATH) prepareOffice(lastCurrentAccountId());
  await Promise.all([preloadWorkspace(), project ? prepareProjectPage(project.id) : undefined]);
}

const OFFICE_PATH = "/dashboard";

async function prepareProjectPage(projectId: string): Promise<void> {
  const [{ preloadProjectBoard }, { ProjectPageShell }] = await Promise.all([
    import("@/features/board"),
    import("@/features/projects"),
  ]);
  preloadProjectBoard(projectId);
  await ProjectPageShell.preload();
}
