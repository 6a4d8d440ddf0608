import { Suspense, useEffect, useRef, useState } from "react";
import { agentRuntimeSnapshot } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { preloadProjectBoard, WorkspaceBoardPage } from "@/features/board";
import { PortfolioGanttPage } from "@/features/gantt";
import { ProjectPageShell, type ProjectView } from "@/features/projects";
import { projectOfPath, recordRecentProject } from "../model/layoutPaths";

const PROJECT_VIEW_OF_TAB: Record<string, ProjectView> = {
  plan: "plan",
  analysis: "analysis",
  resources: "resources",
  overview: "project",
  gantt: "gantt",
};

/** The work views: mounted on their first visit and kept, hidden, for the life of the layout. */
export function WorkArea({ pathname, visible }: { pathname: string; visible: boolean }) {
  const { currentAccount, user } = useAuth();
  const [ganttMounted, setGanttMounted] = useState(false);
  const [boardMounted, setBoardMounted] = useState(false);
  const [projects, setProjects] = useState<string[]>([]);
  const accountId = currentAccount?.id ?? null;
  const previousAccount = useRef(accountId);
  const project = projectOfPath(pathname);
  const userId = user?.id ?? null;

  useEffect(() => {
    if (previousAccount.current && accountId && previousAccount.current !== accountId) {
      // Another account's views go; a project page whose agent work still runs stays, out of sight.
      setGanttMounted(false);
      setBoardMounted(false);
      const running = agentRuntimeSnapshot().projects;
      setProjects((list) => list.filter((id) => running[id]?.busy === true));
    }
    previousAccount.current = accountId;
  }, [accountId]);

  useEffect(() => {
    if (pathname === "/gantt") setGanttMounted(true);
    if (pathname === "/kanban") setBoardMounted(true);
    if (!project) return;
    // Its tasks are read while the project page's code is still on its way.
    preloadProjectBoard(project.id);
    setProjects((list) => (list.includes(project.id) ? list : [...list, project.id]));
    if (userId) recordRecentProject(project.id, userId);
  }, [pathname, project?.id, userId]);

  return (
    <div hidden={!visible} className="h-full">
      {ganttMounted ? (
        <div hidden={pathname !== "/gantt"} className="h-full" data-testid="global-gantt">
          <Suspense fallback={null}>
            <PortfolioGanttPage />
          </Suspense>
        </div>
      ) : null}
      {boardMounted ? (
        <div hidden={pathname !== "/kanban"} className="h-full" data-testid="global-board" data-board-id="global">
          <WorkspaceBoardPage />
        </div>
      ) : null}
      {projects.map((id) => {
        const current = project?.id === id;
        const view: ProjectView = current ? (PROJECT_VIEW_OF_TAB[project.tab ?? ""] ?? "kanban") : "kanban";
        return (
          <div
            key={id}
            hidden={!current}
            className="h-full"
            data-testid={`project-page-${id}`}
            data-project-view={view}
          >
            <Suspense fallback={null}>
              <ProjectPageShell projectId={id} view={view} />
            </Suspense>
          </div>
        );
      })}
    </div>
  );
}
