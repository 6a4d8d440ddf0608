import { Suspense, useCallback, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { useLocation, useSearchParams } from "react-router";
import { Bot, MessagesSquare, Sparkles } from "lucide-react";
import { useAuth } from "@/features/auth";
import { type ProjectEntry } from "@/features/projects-store";
import { AutopilotSettingsDialog } from "@/features/autopilot";
import {
  BOARD_WINDOW_PATH,
  BoardFilterBar,
  createWithColumnAgent,
  ProjectBoardPage,
  projectBoard,
  ProjectQueueButton,
  ProjectRunButton,
  tagOptionsOf,
  TearOffBoardFrame,
  useBoardData,
  ProjectTaskEditor,
  useBoardWriteAccess,
  useTaskFiltersParam,
  type ReportPageControls,
} from "@/features/board";
import { NewTaskTrigger } from "@/features/new-task";
import { useAccountColumns } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { TaskEditorDialog } from "@/features/task-detail";
import { ProjectGanttPage } from "@/features/gantt";
import { ProjectMcpDialog } from "@/features/mcp";
import { useProjectMembers } from "@/features/project-members";
import { ProjectPlanView } from "@/features/plan-view";
import { ProjectAnalysisView } from "@/features/project-analysis";
import { ProjectResourcesView } from "@/features/project-resources";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Button, Dialog, DialogContent, DialogTitle } from "@/ui/kit";
import { afterFrameIdle } from "@/ui/lazy/afterFrameIdle";
import { MountOnceOpened } from "@/ui/lazy/MountOnceOpened";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { useMediaQuery } from "@/ui/useMediaQuery";
import { useProjectPageActions } from "../hooks/useProjectPageActions";
import { tasksToCsvRows } from "../model/projectCsv";
import { projectGitPath, taskLinkPath, type ProjectView } from "../model/projectViews";
import {
  projectSidePanel,
  projectSidePanelsVersion,
  subscribeProjectSidePanels,
  type ProjectSidePanelId,
} from "../model/sidePanels";
import { DeleteProjectDialog } from "./DeleteProjectDialog";
import { MissingFolderNotice } from "./MissingFolderNotice";
import { NameDialog } from "./NameDialog";
import { ProjectDescriptionDialog } from "./ProjectDescriptionDialog";
import { ProjectOverflowMenu } from "./ProjectOverflowMenu";
import { ProjectLoader } from "./ProjectLoader";
import { ProjectToolsGroup } from "./ProjectToolsGroup";
import { ProjectViewSwitcher } from "./ProjectViewSwitcher";
import { useBoardWindowExits } from "../hooks/useBoardWindowExits";
import { useBoardWindowView } from "../hooks/useBoardWindowView";
import { usePageControls } from "../hooks/usePageControls";
import { projectLocalPaths } from "@/features/project-settings";

const WIDE_QUERY = "(min-width: 1024px)";

// What the board does not draw loads when first shown, or once the board is drawn.
const ProjectOverviewPage = preloadableLazy(() =>
  import("./ProjectOverviewPage").then((module) => module.ProjectOverviewPage),
);
const ProjectSettingsDialog = preloadableLazy(() =>
  import("./ProjectSettingsDialog").then((module) => module.ProjectSettingsDialog),
);
const ProjectMembersDialog = preloadableLazy(() =>
  import("./ProjectMembersDialog").then((module) => module.ProjectMembersDialog),
);

/** Starts the code of the project page's other views and dialogs. */
function preloadProjectPageParts(): void {
  void Promise.all([
    ProjectOverviewPage.preload(),
    ProjectSettingsDialog.preload(),
    ProjectMembersDialog.preload(),
    ProjectGanttPage.preload(),
    ProjectResourcesView.preload(),
    ProjectPlanView.preload(),
    ProjectAnalysisView.preload(),
    ProjectMcpDialog.preload(),
    AutopilotSettingsDialog.preload(),
    TaskEditorDialog.preload(),
  ]);
}

/** The address's "chat" (open the team chat) and "message" (the message to open it at). */
function useChatParams() {
  const [params, setParams] = useSearchParams();
  const open = params.get("chat") === "1";
  const messageId = params.get("message");
  const without = useCallback(
    (names: readonly string[]) =>
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          for (const entry of names) next.delete(entry);
          return next;
        },
        { replace: true },
      ),
    [setParams],
  );
  const dropMessage = useCallback(() => without(["message"]), [without]);
  const clear = useCallback(() => without(["chat", "message"]), [without]);
  return { open, messageId, dropMessage, clear };
}

function useSidePanels() {
  useSyncExternalStore(subscribeProjectSidePanels, projectSidePanelsVersion);
  return {
    chat: projectSidePanel("chat"),
    assistant: projectSidePanel("assistant"),
    tobbin: projectSidePanel("tobbin"),
  };
}

/**
 * One project's page: the view switcher and actions above, one view below, a
 * chat or assistant beside it. The page leaves the main window with the
 * project's board; in a tear-off board window it chooses its view itself.
 */
export function ProjectPageShell({
  projectId,
  view: routeView,
  onProjectDeleted,
}: {
  projectId: string;
  view: ProjectView;
  onProjectDeleted?: (id: string) => void;
}) {
  const t = useTranslate();
  const { search, pathname } = useLocation();
  const local = useBoardWindowView();
  const boardWindow = pathname === BOARD_WINDOW_PATH ? local : null;
  const view = boardWindow ? boardWindow.view : routeView;
  const { user, currentAccount, isAccountOwner } = useAuth();
  const boardWindowExits = useBoardWindowExits(projectId);
  const page = useProjectPageActions(projectId, onProjectDeleted, boardWindow ? boardWindowExits : undefined);
  const panels = useSidePanels();
  const wide = useMediaQuery(WIDE_QUERY);
  const [localPaths] = usePersistedSetting(projectLocalPaths, user?.id ?? null);
  const chatParams = useChatParams();
  const [side, setSide] = useState<ProjectSidePanelId | null>(
    chatParams.open ? "chat" : view === "project" && panels.assistant ? "assistant" : null,
  );
  // A link to the chat (a notification's) opens it, at its message when it names one.
  useEffect(() => {
    if (chatParams.open) setSide("chat");
  }, [chatParams.open, chatParams.messageId]);
  const scope = useMemo(
    () => (currentAccount ? { kind: "project" as const, accountId: currentAccount.id, projectId } : null),
    [currentAccount, projectId],
  );
  const board = useBoardData(scope);
  const boardRead = !board.loading;
  // On the board the members are read once its tasks' read has ended:
  // nothing drawn first needs them, and reads beside it slow it down.
  const members = useProjectMembers(
    view !== "kanban" || boardRead || board.error !== null ? projectId : null,
    user?.id ?? null,
    isAccountOwner,
  );
  useEffect(() => (boardRead ? afterFrameIdle(preloadProjectPageParts) : undefined), [boardRead]);
  const [filters, setFilters] = useTaskFiltersParam();
  const [overdueOnly, setOverdueOnly] = useState(false);
  // A task opened from the overview is edited in place, over the overview.
  const [overviewTaskId, setOverviewTaskId] = useState<string | null>(null);
  // The overview's "new activity" opens the full editor on a task still to be made.
  const [creatingTask, setCreatingTask] = useState(false);
  const columns = useAccountColumns();
  const tagOptions = useMemo(() => tagOptionsOf(board.data.tasks), [board.data.tasks]);
  // The board needs only the project's row, which its own read brings: it is
  // drawn with that while the projects store still reads members and progress.
  const boardRow = view === "kanban" ? board.data.projects.find((row) => row.id === projectId) : undefined;
  const project: ProjectEntry | null =
    page.project ?? (boardRow ? { ...boardRow, description: null, members: [], progress: 0 } : null);
  const complete = page.project !== null;
  const taskView = view === "kanban" || view === "gantt";
  const pageControls = usePageControls(taskView);
  // Writing tasks takes an account to write them in and the member's right to, once known.
  const canWriteTasks = useBoardWriteAccess() && currentAccount !== null;
  const runProject = board.data.projects.find((row) => row.id === projectId);
  const name = project?.name ?? "";
  const controls = pageControls.controls;
  // A task view exports the rows it shows, once it has read them; the overview exports all the project's tasks.
  const csvTasks = taskView ? (controls && !controls.loading ? controls.csvRows : null) : board.data.tasks;
  // Built only when exported: the shown tasks change with every card written or moved.
  const projectMembers = project?.members;
  const csvRows = useCallback(() => {
    const emails = new Map((projectMembers ?? []).map((member) => [member.id, member.email]));
    return tasksToCsvRows(csvTasks ?? [], (id) => emails.get(id));
  }, [csvTasks, projectMembers]);

  const framed = (content: ReactNode) => (
    <TearOffBoardFrame board={projectBoard(projectId, name)}>{content}</TearOffBoardFrame>
  );
  if (page.missing) return framed(<p className="p-6 text-sm text-destructive">{t("projectPage.notFound")}</p>);
  if (!project) return framed(<ProjectLoader />);

  const closeSide = () => {
    if (side === "chat") chatParams.clear();
    setSide(null);
  };
  const toggle = (id: ProjectSidePanelId) => (side === id ? closeSide() : setSide(id));
  const sideRenderer = side ? panels[side] : null;
  const sideShown =
    sideRenderer && !(side === "assistant" && view === "analysis") && !(side === "tobbin" && view !== "project");
  const sideContent = sideShown
    ? sideRenderer({
        projectId,
        projectName: name,
        modal: !wide,
        onClose: closeSide,
        targetMessageId: side === "chat" ? (chatParams.messageId ?? undefined) : undefined,
        onInvalidTargetMessage: chatParams.dropMessage,
      })
    : null;

  return framed(
    <div className="flex h-full min-h-0 flex-col" data-testid="project-page" data-project-view={view}>
      <header className="flex flex-wrap items-center gap-2 border-b px-4 py-2">
        <ProjectViewSwitcher projectId={projectId} view={view} search={search} onSelect={boardWindow?.select} />
        <span className="ml-2 truncate text-sm font-semibold" data-testid="project-page-name">
          {name}
        </span>
        {taskView ? (
          <BoardFilterBar
            filters={filters}
            onChange={setFilters}
            userId={user?.id ?? null}
            tagOptions={tagOptions}
            projectOptions={null}
            overdueOnly={view === "kanban" ? overdueOnly : null}
            onOverdueOnly={setOverdueOnly}
          />
        ) : null}
        <div className="ml-auto flex flex-wrap items-center justify-end gap-1">
          {taskView ? <ProjectQueueButton projectId={projectId} data={board.data} /> : null}
          {panels.assistant && view !== "analysis" ? (
            <Button
              size="sm"
              variant={side === "assistant" ? "secondary" : "ghost"}
              onClick={() => toggle("assistant")}
            >
              <Bot className="size-4" />
              {t("projectPage.askAi")}
            </Button>
          ) : null}
          {panels.tobbin && view === "project" ? (
            <Button size="sm" variant={side === "tobbin" ? "secondary" : "ghost"} onClick={() => toggle("tobbin")}>
              <Sparkles className="size-4" />
              {t("projectOverview.assistant")}
            </Button>
          ) : null}
          {(view === "project" || view === "kanban") && currentAccount && runProject ? (
            <ProjectRunButton project={runProject} />
          ) : null}
          {view === "project" && canWriteTasks ? <NewTaskTrigger onClick={() => setCreatingTask(true)} /> : null}
          {taskView && canWriteTasks && controls?.canWrite ? <NewTaskTrigger onClick={controls.createTask} /> : null}
          {taskView ? (
            <ProjectToolsGroup
              projectId={projectId}
              controls={controls}
              chatOpen={side === "chat"}
              onToggleChat={panels.chat ? () => toggle("chat") : null}
              onOpenTree={boardWindow ? () => boardWindowExits.openPage(projectGitPath(projectId)) : undefined}
            />
          ) : panels.chat ? (
            <Button size="sm" variant={side === "chat" ? "secondary" : "ghost"} onClick={() => toggle("chat")}>
              <MessagesSquare className="size-4" />
              {t("projectPage.chat")}
            </Button>
          ) : null}
          {complete ? (
            <ProjectOverflowMenu
              projectName={name}
              membersCount={members.members.length || null}
              csvCount={csvTasks?.length ?? 0}
              csvRows={csvRows}
              onOpenSettings={() => page.setDialog("settings")}
              onOpenMcp={isDesktopApp() ? () => page.setDialog("mcp") : undefined}
              folder={isDesktopApp() ? localPaths[projectId]?.trim() || null : undefined}
              onOpenAutopilot={currentAccount && user ? () => page.setDialog("autopilot") : undefined}
              onOpenMembers={() => page.setDialog("members")}
              onDuplicate={() => page.setDialog("duplicate")}
              onSaveTemplate={() => page.setDialog("template")}
              onDelete={() => page.setDialog("delete")}
            />
          ) : null}
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1 overflow-auto">
          <Suspense fallback={null}>
            <ViewBody
              view={view}
              projectId={projectId}
              projectName={name}
              isProjectOwner={members.isOwner}
              onControlsChange={pageControls.report}
              overdueOnly={overdueOnly}
              overview={
                <ProjectOverviewPage
                  projectId={projectId}
                  projectName={name}
                  icon={project.icon}
                  logoPath={project.logo_path}
                  description={project.description}
                  gitEnabled={project.git_enabled}
                  members={project.members}
                  ownerIds={members.members.filter((member) => member.role === "owner").map((member) => member.user_id)}
                  onOpenDescription={() => page.setDialog("description")}
                  onOpenMembers={() => page.setDialog("members")}
                  onOpenTask={boardWindow ? undefined : setOverviewTaskId}
                  localNavigation={boardWindow ?? undefined}
                />
              }
            />
          </Suspense>
        </div>
        {sideContent && wide ? (
          <aside className={mergeClassNames("min-h-0 border-l", side === "chat" ? "w-96" : "w-[22rem]")}>
            {sideContent}
          </aside>
        ) : null}
      </div>
      {sideContent && !wide ? (
        <Dialog open onOpenChange={(open) => !open && closeSide()}>
          <DialogContent>
            <DialogTitle className="sr-only">{side === "chat" ? t("projectPage.chat") : name}</DialogTitle>
            {sideContent}
          </DialogContent>
        </Dialog>
      ) : null}
      {isDesktopApp() ? <MissingFolderNotice projectId={projectId} /> : null}
      <MountOnceOpened open={page.dialog === "settings"}>
        <ProjectSettingsDialog
          project={project}
          isOwner={members.isOwner}
          people={members.members.map((member) => ({
            user_id: member.user_id,
            full_name: member.profile.full_name,
            email: member.profile.email,
          }))}
          open={page.dialog === "settings"}
          onOpenChange={(open) => page.setDialog(open ? "settings" : null)}
          onSave={(patch) => page.updateProject(projectId, patch)}
        />
      </MountOnceOpened>
      <MountOnceOpened open={page.dialog === "mcp"}>
        <ProjectMcpDialog
          open={page.dialog === "mcp"}
          onOpenChange={(open) => page.setDialog(open ? "mcp" : null)}
          projectId={projectId}
          localPath={localPaths[projectId]?.trim() || null}
        />
      </MountOnceOpened>
      {page.dialog === "autopilot" && currentAccount && user ? (
        <Suspense fallback={null}>
          <AutopilotSettingsDialog
            accountId={currentAccount.id}
            userId={user.id}
            projectId={projectId}
            projectName={name}
            onOpenChange={(open) => page.setDialog(open ? "autopilot" : null)}
          />
        </Suspense>
      ) : null}
      <MountOnceOpened open={page.dialog === "members"}>
        <ProjectMembersDialog
          projectId={projectId}
          projectName={name}
          creatorId={typeof project.user_id === "string" ? project.user_id : null}
          open={page.dialog === "members"}
          onOpenChange={(open) => page.setDialog(open ? "members" : null)}
        />
      </MountOnceOpened>
      {view === "project" && overviewTaskId ? (
        <Suspense fallback={null}>
          <ProjectTaskEditor projectId={projectId} taskId={overviewTaskId} onClose={() => setOverviewTaskId(null)} />
        </Suspense>
      ) : null}
      {view === "project" && creatingTask && currentAccount ? (
        <Suspense fallback={null}>
          <TaskEditorDialog
            projectId={projectId}
            create={{
              onCreate: async (request) => {
                const saved = await createWithColumnAgent({
                  ...request,
                  accountId: currentAccount.id,
                  config: columns.agentMap,
                });
                toast.success(t(saved.parent_task_id ? "tasks.subtaskCreated" : "tasks.activityCreated"));
                return saved;
              },
            }}
            onClose={() => setCreatingTask(false)}
          />
        </Suspense>
      ) : null}
      <ProjectDescriptionDialog
        projectName={name}
        description={project.description}
        open={page.dialog === "description"}
        onOpenChange={(open) => page.setDialog(open ? "description" : null)}
      />
      <NameDialog
        testId="duplicate-project-dialog"
        open={page.dialog === "duplicate"}
        title={t("projectActions.duplicateTitle")}
        description={t("projectActions.duplicateBody")}
        label={t("projectActions.duplicateName")}
        initialName={t("projectActions.copyName", { name })}
        confirmLabel={t("projectActions.duplicateConfirm")}
        busy={page.busy}
        onOpenChange={(open) => page.setDialog(open ? "duplicate" : null)}
        onConfirm={(newName) => void page.duplicate(newName)}
      />
      <NameDialog
        testId="save-template-dialog"
        open={page.dialog === "template"}
        title={t("projectActions.templateTitle")}
        description={t("projectActions.templateBody")}
        label={t("projectActions.templateName")}
        initialName={name}
        confirmLabel={t("projectActions.templateConfirm")}
        busy={page.busy}
        onOpenChange={(open) => page.setDialog(open ? "template" : null)}
        onConfirm={(templateName) => void page.saveTemplate(templateName)}
      />
      <DeleteProjectDialog
        open={page.dialog === "delete"}
        projectName={name}
        busy={page.busy}
        onOpenChange={(open) => page.setDialog(open ? "delete" : null)}
        onConfirm={() => void page.deleteProject()}
      />
    </div>,
  );
}

function ViewBody({
  view,
  projectId,
  projectName,
  isProjectOwner,
  onControlsChange,
  overdueOnly,
  overview,
}: {
  view: ProjectView;
  projectId: string;
  projectName: string;
  isProjectOwner: boolean;
  onControlsChange: ReportPageControls;
  overdueOnly: boolean;
  overview: ReactNode;
}) {
  if (view === "project") return overview;
  if (view === "kanban")
    return <ProjectBoardPage projectId={projectId} onControlsChange={onControlsChange} overdueOnly={overdueOnly} />;
  if (view === "gantt")
    return <ProjectGanttPage projectId={projectId} projectName={projectName} onControlsChange={onControlsChange} />;
  if (view === "resources") return <ProjectResourcesView projectId={projectId} />;
  if (view === "plan")
    return (
      <ProjectPlanView
        projectId={projectId}
        projectName={projectName}
        canDelete={isProjectOwner}
        taskHref={(taskId) => taskLinkPath(projectId, taskId, isDesktopApp())}
      />
    );
  return <ProjectAnalysisView projectId={projectId} projectName={projectName} />;
}
