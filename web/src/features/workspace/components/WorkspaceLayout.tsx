import "./layout.css";
import { CreativeTableOverlay } from "@/features/creative-table";
import { useMemoryMapPreload } from "@/features/memory-graph";
import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate, useOutlet } from "react-router";
import { TobbinAssistantProvider } from "@/features/assistant";
import { useAuth } from "@/features/auth";
import { BoardDropOverlay, preloadProjectBoard, WorkspaceBoardPage } from "@/features/board";
import { FeedbackButton } from "@/features/feedback";
import { PortfolioGanttPage } from "@/features/gantt";
import { OfficeStructureView } from "@/features/office";
import { PersonaChatRequests, PersonaDesktopNotices } from "@/features/persona";
import { MyTasksPage } from "@/features/planning";
import { ProjectPageShell, type ProjectView } from "@/features/projects";
import { afterFrameIdle } from "@/ui/lazy/afterFrameIdle";
import { useMediaQuery } from "@/ui/useMediaQuery";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  isNarrowPagePath,
  mobileRedirectPath,
  overlaySizeOfPath,
  projectOfPath,
  recordRecentProject,
  rememberWorkView,
  type WorkPath,
} from "../model/layoutPaths";
import { preloadWorkspacePages } from "../routes";
import { useFinishNoticeOpening } from "../hooks/useFinishNoticeOpening";
import { PageOverlay } from "./PageOverlay";
import { WorkspaceHeader } from "./WorkspaceHeader";

const WIDE_QUERY = "(min-width: 600px)";

function useWideLayout(): boolean {
  const wide = useMediaQuery(WIDE_QUERY);
  return isDesktopApp() || wide;
}

/** The frame of every workspace page: the office behind, the header above, the page overlay in front. */
export function WorkspaceLayout() {
  const { pathname, search } = useLocation();
  const navigate = useNavigate();
  const wide = useWideLayout();
  const outlet = useOutlet();
  const workPath = useWorkViewMemory(pathname);
  const size = overlaySizeOfPath(pathname);
  useFinishNoticeOpening();
  useMemoryMapPreload();

  useEffect(() => {
    if (wide) return;
    const target = mobileRedirectPath(pathname, search);
    if (target) navigate(target, { replace: true });
  }, [wide, pathname, search, navigate]);

  useEffect(() => afterFrameIdle(preloadWorkspacePages), []);

  useEffect(() => {
    document.documentElement.dataset.appAppearance = "standard";
    return () => {
      delete document.documentElement.dataset.appAppearance;
    };
  }, []);

  return (
    <TobbinAssistantProvider>
      <div className="workspace-root h-dvh">
        <FeedbackButton />
        <BoardDropOverlay />
        <PersonaChatRequests />
        <PersonaDesktopNotices />
        <WorkspaceHeader wide={wide} workPath={workPath} />
        {pathname === "/dashboard" ? <CreativeTableOverlay /> : null}
        {wide ? (
          <>
            <OfficeBackdrop blurred={size !== null} />
            <div data-testid="desktop-work-root">
              <PageOverlay size={size} onBackdrop={() => navigate("/dashboard")}>
                <WorkArea pathname={pathname} visible={size === "work"} />
                {size === "full" || size === "wide" ? (
                  <KeptPage page={outlet} />
                ) : size === null ? (
                  <KeptPage page={null} closing />
                ) : null}
              </PageOverlay>
            </div>
          </>
        ) : (
          <main className="flex-1 overflow-auto px-4 py-4">
            {isNarrowPagePath(pathname) && pathname !== "/dashboard" ? (
              <Suspense fallback={null}>{outlet}</Suspense>
            ) : (
              <MobileWorkRoot />
            )}
          </main>
        )}
      </div>
    </TobbinAssistantProvider>
  );
}

/**
 * Keeps the last page on screen while the overlay shrinks away; a work view
 * taking the overlay draws no page left behind.
 */
function KeptPage({ page, closing = false }: { page: ReactNode; closing?: boolean }) {
  const last = useRef<ReactNode>(null);
  if (!closing) last.current = page;
  // A page's code may still be on its way: the overlay stays while it loads.
  return <Suspense fallback={null}>{last.current}</Suspense>;
}

function OfficeBackdrop({ blurred }: { blurred: boolean }) {
  return (
    <div
      className="office-backdrop"
      data-testid="office-backdrop"
      data-office-blurred={blurred ? "true" : "false"}
      aria-hidden={blurred ? true : undefined}
    >
      <div className="h-full">
        <OfficeStructureView suspended={blurred} />
      </div>
      <div className="office-backdrop-tint" data-testid="office-backdrop-tint" />
    </div>
  );
}

function MobileWorkRoot() {
  return (
    <div data-testid="mobile-work-root">
      <Suspense fallback={null}>
        <MyTasksPage />
      </Suspense>
    </div>
  );
}

function useWorkViewMemory(pathname: string): WorkPath | null {
  const [workPath, setWorkPath] = useState<WorkPath | null>(null);
  useEffect(() => {
    if (pathname !== "/gantt" && pathname !== "/kanban") return;
    rememberWorkView(pathname);
    setWorkPath(pathname);
  }, [pathname]);
  return workPath;
}

const PROJECT_VIEW_OF_TAB: Record<string, ProjectView> = {
  plan: "plan",
  analysis: "analysis",
  resources: "resources",
  overview: "project",
  gantt: "gantt",
};

/** The work views: mounted on their first visit and kept, hidden, for the life of the layout. */
function WorkArea({ pathname, visible }: { pathname: string; visible: boolean }) {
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
      // No agent work can run in this build, so no project page has to outlive the switch.
      setGanttMounted(false);
      setBoardMounted(false);
      setProjects([]);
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
