import "./layout.css";
import { CreativeTableOverlay } from "@/features/creative-table";
import { useMemoryMapPreload } from "@/features/memory-graph";
import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate, useOutlet } from "react-router";
import { TobbinAssistantProvider } from "@/features/assistant";
import { BoardDropOverlay } from "@/features/board";
import { FeedbackButton } from "@/features/feedback";
import { OfficeStructureView } from "@/features/office";
import { PersonaChatRequests, PersonaDesktopNotices, TobbinGuide } from "@/features/persona";
import { MyTasksPage } from "@/features/planning";
import { afterFirstView } from "@/ui/lazy/firstView";
import { useMediaQuery } from "@/ui/useMediaQuery";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  isNarrowPagePath,
  mobileRedirectPath,
  overlaySizeOfPath,
  rememberWorkView,
  type WorkPath,
} from "../model/layoutPaths";
import { preloadWorkspacePages } from "../pages";
import { useFinishNoticeOpening } from "../hooks/useFinishNoticeOpening";
import { PageOverlay } from "./PageOverlay";
import { WorkArea } from "./WorkArea";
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

  useEffect(() => afterFirstView(preloadWorkspacePages), []);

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
        <TobbinGuide />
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
