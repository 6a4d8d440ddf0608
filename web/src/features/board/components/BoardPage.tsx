import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Redo2, Undo2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { toast } from "@/features/toasts";
import { afterTaskMoved, loadAgentsByIds, useAccountColumns } from "@/features/tasks";
import { useAgentRuntime } from "@/features/agent-runtime";
import { NewTaskTrigger } from "@/features/new-task";
import { TaskEditorDialog } from "@/features/task-detail";
import { BoardTaskEditor } from "./BoardTaskEditor";
import { Button } from "@/ui/kit";
import { loadCoverImages, loadProfiles } from "../api";
import { filterableOf, type KanbanTask } from "../model/boardTasks";
import type { AgentFace } from "./TaskCard";
import { filterTaskList, tagOptionsOf } from "../model/filters";
import { canStartAgentRuns, queueStatusColumnAgent, useTaskReset } from "@/features/task-runs";
import { rejectTask, useTaskApprovals } from "@/features/task-approvals";
import { boardRunFacts } from "../model/runFacts";
import { taskGitActionsOf, useCardGitFacts } from "../hooks/useCardGitFacts";
import { useBatchActions } from "../hooks/useBatchActions";
import { useBoardActions } from "../hooks/useBoardActions";
import { accountHistoryKey, projectHistoryKey } from "../model/sharedHistory";
import { useRequestedChanges } from "../hooks/useRequestedChanges";
import { useCommentParam, useTaskParam } from "../hooks/useTaskParam";
import { useBoardSelection } from "../hooks/useBoardSelection";
import { useBoardStateRelay } from "../hooks/useBoardStateRelay";
import { useAccountPresence } from "@/features/presence";
import { composerStateOf, useAgentMessage } from "../hooks/useAgentMessage";
import { useBoardData, useKanbanTasks, useToday } from "../hooks/useBoardStore";
import { useTaskFiltersParam } from "../hooks/useTaskFiltersParam";
import { useNarrowScreen } from "../hooks/useNarrowScreen";
import { useDrawnOnce } from "../hooks/useDrawnOnce";
import { useTaskRemoval } from "../hooks/useTaskRemoval";
import { useReportPageControls } from "../hooks/useReportPageControls";
import { useBoardNewTask } from "../hooks/useBoardNewTask";
import type { ReportPageControls } from "../model/pageControls";
import type { BoardScope } from "../hooks/useTaskRealtimeSync";
import { BatchToolbar } from "./BatchToolbar";
import { BoardQueueControls } from "./BoardQueueControls";
import { BoardFilterBar } from "./BoardFilterBar";
import { BoardView } from "./BoardView";
import { useBoardWriteAccess } from "./BoardWriteAccess";
import { ChecklistDialog } from "./ChecklistDialog";
import { EmptyProjectBoard } from "./EmptyProjectBoard";
import { ProjectRunButton } from "./ProjectRunButton";
import { SegmentTabs } from "./SegmentTabs";
import { TaskSidePanel } from "./TaskSidePanel";
import { GLOBAL_BOARD, projectBoard } from "../tearoff/boardWindowsState";
import { TearOffBoardFrame } from "../tearoff/TearOffBoardFrame";
import { BoardWindowPage } from "../tearoff/BoardWindowPage";

/** The workspace board: every project of the account in one set of columns. */
export function WorkspaceBoardPage() {
  const { currentAccount } = useAuth();
  const scope = useMemo<BoardScope | null>(
    () => (currentAccount ? { kind: "account", accountId: currentAccount.id } : null),
    [currentAccount],
  );
  return <BoardPage scope={scope} />;
}

/**
 * One project's board. Inside the project page the page's header shows the
 * filters: the board reads them from the URL, and the overdue-only switch
 * from `overdueOnly`.
 */
export function ProjectBoardPage({
  projectId,
  onControlsChange,
  overdueOnly,
}: {
  projectId: string;
  onControlsChange?: ReportPageControls;
  overdueOnly?: boolean;
}) {
  const { currentAccount } = useAuth();
  const scope = useMemo<BoardScope | null>(
    () => (currentAccount ? { kind: "project", accountId: currentAccount.id, projectId } : null),
    [currentAccount, projectId],
  );
  return <BoardPage scope={scope} onControlsChange={onControlsChange} pageOverdueOnly={overdueOnly} />;
}

function useSelectedTask(shown: readonly KanbanTask[], loaded: boolean) {
  const [selectedId, select] = useTaskParam();
  const [commentId, setCommentId] = useCommentParam();
  const present = selectedId !== null && shown.some((task) => task.id === selectedId);
  useEffect(() => {
    if (loaded && selectedId && !present) select(null);
  }, [loaded, selectedId, present, select]);
  // A comment is opened in the selected task only; without one it has nothing to open.
  useEffect(() => {
    if (loaded && commentId && !present) setCommentId(null);
  }, [loaded, commentId, present, setCommentId]);
  const dropComment = useCallback(() => setCommentId(null), [setCommentId]);
  return { selectedId: present ? selectedId : null, select, commentId: present ? commentId : null, dropComment };
}

/**
 * What the shown cards name, by id (people's names, agents' faces), read
 * again whenever the set of ids changes; a failed read keeps the last one.
 */
function useCardLookup<V>(ids: readonly string[], load: (ids: string[]) => Promise<Map<string, V>>) {
  const [found, setFound] = useState<ReadonlyMap<string, V>>(new Map());
  const key = useMemo(() => [...new Set(ids)].sort().join(","), [ids]);
  const latest = useRef(load);
  latest.current = load;
  useEffect(() => {
    if (!key) return;
    let live = true;
    latest.current(key.split(",")).then(
      (map) => live && setFound(map),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [key]);
  return found;
}

const loadNames = async (ids: string[]) =>
  new Map([...(await loadProfiles(ids))].map(([id, profile]) => [id, profile.full_name || profile.email || "?"]));

const loadAgentFaces = async (ids: string[]) =>
  new Map((await loadAgentsByIds(ids)).map((agent): [string, AgentFace] => [agent.id, agent]));

function useCovers(tasks: readonly KanbanTask[]) {
  const [covers, setCovers] = useState<Record<string, string>>({});
  const key = useMemo(
    () =>
      tasks
        .map((task) => task.id)
        .sort()
        .join(","),
    [tasks],
  );
  useEffect(() => {
    if (!key) return;
    let live = true;
    loadCoverImages(key.split(","))
      .then((found) => live && setCovers(found))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [key]);
  return covers;
}

const NO_TASKS: KanbanTask[] = [];

function BoardPage({
  scope,
  onControlsChange,
  pageOverdueOnly,
}: {
  scope: BoardScope | null;
  onControlsChange?: ReportPageControls;
  pageOverdueOnly?: boolean;
}) {
  const t = useTranslate();
  const { user, profile, currentAccount } = useAuth();
  const columns = useAccountColumns();
  const today = useToday();
  const store = useBoardData(scope);
  const { data } = store;
  const userId = user?.id ?? null;
  const accountId = currentAccount?.id ?? null;
  const canWrite = useBoardWriteAccess() && accountId !== null;
  const actions = useBoardActions({
    accountId,
    userId,
    data,
    update: store.update,
    columns,
    capabilities: { agentRuns: canStartAgentRuns() },
    gitUserOf: (projectId) => resolveProjectGitIdentity(projectId, profile, user),
    historyKey: !scope
      ? null
      : scope.kind === "project"
        ? projectHistoryKey(scope.projectId)
        : accountHistoryKey(scope.accountId),
  });
  useBoardStateRelay();
  const runtime = useAgentRuntime();
  const runs = useMemo(() => boardRunFacts(runtime.projects), [runtime.projects]);

  const kanban = useKanbanTasks(data, today);
  const [filters, setFilters] = useTaskFiltersParam();
  // Inside the project page the page's header holds the board's title, filters and actions.
  const framed = onControlsChange !== undefined;
  const [ownOverdueOnly, setOverdueOnly] = useState(false);
  const overdueOnly = framed ? pageOverdueOnly === true : ownOverdueOnly;
  const byId = useMemo(() => new Map(data.tasks.map((task) => [task.id, task])), [data.tasks]);
  const shown = useMemo(
    () =>
      filterTaskList(
        kanban.map((task) => filterableOf(task, byId, task.projectName)),
        filters,
        today,
      ).map((entry) => entry.task),
    [kanban, byId, filters, today],
  );
  const { selectedId, select, commentId, dropComment } = useSelectedTask(shown, !store.loading);
  const besideCards = useDrawnOnce(!store.loading) ? shown : NO_TASKS;
  const approvals = useTaskApprovals(besideCards);
  const selection = useBoardSelection(useMemo(() => shown.map((task) => task.id), [shown]));
  const [checklistTaskId, setChecklistTaskId] = useState<string | null>(null);
  // The card whose full editor is open (double click, "Modifica", an approval card, "Apri dettaglio").
  const [editingTaskId, setEditingTaskId] = useState<string | null>(null);
  const names = useCardLookup(
    useMemo(() => shown.flatMap((task) => task.assignee_ids), [shown]),
    loadNames,
  );
  const agentFaces = useCardLookup(
    useMemo(() => shown.flatMap((task) => task.agent_ids), [shown]),
    loadAgentFaces,
  );
  const online = useAccountPresence(accountId, userId);
  const git = useCardGitFacts({ tasks: shown, projects: data.projects, running: runs.running, accountId, userId });
  const covers = useCovers(besideCards);

  const batch = useBatchActions({
    canWrite,
    tasks: shown,
    allTasks: data.tasks,
    projects: data.projects,
    selectedIds: selection.selectedIds,
    clearSelection: selection.clearSelection,
    openTaskId: selectedId,
    closeTask: () => select(null),
    moveTasksToColumn: (ids, column) => actions.moveTasksToColumn(ids, column, shown),
    archiveTask: actions.archiveTask,
    restoreArchivedTask: actions.restoreArchivedTask,
    deleteTask: actions.deleteTask,
    undoDelete: actions.undoDelete,
  });

  const removal = useTaskRemoval({
    tasks: data.tasks,
    projects: data.projects,
    archiveTask: actions.archiveTask,
    restoreArchivedTask: actions.restoreArchivedTask,
    deleteTask: actions.deleteTask,
    undoDelete: actions.undoDelete,
    onGone: () => {
      select(null);
      setEditingTaskId(null);
    },
  });

  const projectForCreate =
    scope?.kind === "project"
      ? scope.projectId
      : (filters.projectIds[0] ?? (data.projects.length === 1 ? data.projects[0].id : null));
  const title =
    scope?.kind === "project" ? (data.projects[0]?.name ?? t("kanban.projectTitle")) : t("kanban.globalTitle");
  const selected = selectedId ? shown.find((task) => task.id === selectedId) : undefined;
  const selectedGit = useRequestedChanges(
    selected ? taskGitActionsOf(git, selected, resolveProjectGitIdentity(selected.project_id, profile, user)) : null,
    selected !== undefined,
  );
  const narrow = useNarrowScreen();
  const [narrowView, setNarrowView] = useState<"board" | "panel">("panel");
  // A card picked on a narrow screen shows its panel.
  useEffect(() => {
    if (selectedId) setNarrowView("panel");
  }, [selectedId]);
  const checklistTask = checklistTaskId ? kanban.find((task) => task.id === checklistTaskId) : undefined;
  const editingTask = editingTaskId ? kanban.find((task) => task.id === editingTaskId) : undefined;
  const rejectionOf = (task: KanbanTask) =>
    canWrite && accountId && columns.agentMap.review === task.boardColumn
      ? (comment: string) => rejectTask({ accountId, task, comment, config: columns.agentMap })
      : null;
  const loading = store.loading || columns.loading;
  const newTask = useBoardNewTask({
    accountId,
    projects: scope?.kind === "account" ? data.projects : undefined,
    config: columns.agentMap,
    addCreated: actions.addCreated,
  });
  const createTask = (welcome = false) => newTask.open(scope?.kind === "project" ? scope.projectId : null, { welcome });
  // A column's "Aggiungi" goes through the same dialog, and so the same rules, as any new task.
  const onCreate =
    canWrite && newTask.available ? (column: string) => newTask.open(projectForCreate, { column }) : null;
  useReportPageControls(
    onControlsChange,
    {
      canWrite,
      canUndo: actions.canUndo,
      canRedo: actions.canRedo,
      multiSelectActive: selection.multiSelectActive,
      tasks: data.tasks,
      loading,
      csvRows: shown,
    },
    {
      undo: () => void actions.undo(),
      redo: () => void actions.redo(),
      toggleMultiSelect: selection.multiSelectActive ? selection.exitMultiSelect : selection.enterMultiSelect,
      createTask: () => createTask(),
      openTask: select,
    },
  );
  const sendToAgent = useAgentMessage(data.projects);
  const resetTask = useTaskReset(data.projects);
  const pendingIds = useMemo(() => new Set(Object.keys(actions.pending)), [actions.pending]);

  const boardRecord = scope?.kind === "project" ? projectBoard(scope.projectId, data.projects[0]?.name) : GLOBAL_BOARD;
  const page = (
    <div className="flex h-full min-h-0 flex-col gap-3 p-4" data-testid="board-page">
      {framed ? null : (
        <div className="flex flex-wrap items-center gap-3">
          <h1 className="text-lg font-semibold">{title}</h1>
          <BoardQueueControls projects={data.projects} tasks={kanban} config={columns.agentMap} today={today} />
          <BoardFilterBar
            filters={filters}
            onChange={setFilters}
            userId={userId}
            tagOptions={tagOptionsOf(kanban)}
            projectOptions={
              scope?.kind === "account"
                ? data.projects.map((project) => ({ value: project.id, label: project.name }))
                : null
            }
            overdueOnly={overdueOnly}
            onOverdueOnly={setOverdueOnly}
          />
          <div className="ml-auto flex items-center gap-1">
            {scope?.kind === "project" && data.projects[0] ? <ProjectRunButton project={data.projects[0]} /> : null}
            {canWrite && newTask.available ? <NewTaskTrigger onClick={() => createTask()} /> : null}
            <Button
              size="icon"
              variant="ghost"
              aria-label={t("kanban.undo")}
              disabled={!actions.canUndo}
              onClick={() => void actions.undo()}
            >
              <Undo2 />
            </Button>
            <Button
              size="icon"
              variant="ghost"
              aria-label={t("kanban.redo")}
              disabled={!actions.canRedo}
              onClick={() => void actions.redo()}
            >
              <Redo2 />
            </Button>
            {canWrite ? (
              <Button
                size="sm"
                variant={selection.multiSelectActive ? "secondary" : "outline"}
                aria-pressed={selection.multiSelectActive}
                onClick={selection.multiSelectActive ? selection.exitMultiSelect : selection.enterMultiSelect}
              >
                {selection.multiSelectActive ? t("kanban.cancelSelect") : t("kanban.multiSelect")}
              </Button>
            ) : null}
          </div>
        </div>
      )}
      {selection.multiSelectActive && canWrite ? (
        <BatchToolbar
          count={selection.selectedIds.length}
          busy={batch.busy}
          columns={columns.defs}
          onMove={(column) => void batch.moveSelected(column)}
          onArchive={() => void batch.archiveSelected()}
          onDelete={() => void batch.deleteSelected()}
        />
      ) : null}
      {store.error ? (
        <p className="text-sm text-destructive">
          {t("kanban.loadFailed")}: {store.error}
        </p>
      ) : null}
      {selected && narrow ? (
        <SegmentTabs<"board" | "panel">
          className="self-start rounded-md border p-0.5"
          options={[
            { value: "board", label: t("workspace.boardSwitch") },
            { value: "panel", label: t("workspace.agentAi") },
          ]}
          value={narrowView}
          onChange={setNarrowView}
        />
      ) : null}
      <div className="flex min-h-0 flex-1 gap-3">
        {selected && narrow && narrowView === "panel" ? null : loading ? (
          <p className="text-sm text-muted-foreground" data-testid="board-loading">
            {t("common.loading")}
          </p>
        ) : scope?.kind === "project" && data.tasks.length === 0 ? (
          <div className="flex min-w-0 flex-1 overflow-auto">
            <EmptyProjectBoard
              projectId={scope.projectId}
              canWrite={canWrite && newTask.available}
              onCreateTask={() => createTask(true)}
            />
          </div>
        ) : (
          <div className="min-w-0 flex-1">
            <BoardView
              tasks={shown}
              catalog={byId}
              defs={columns.defs}
              columnIds={columns.columnIds}
              config={columns.agentMap}
              today={today}
              userId={userId}
              canWrite={canWrite}
              showProject={scope?.kind === "account"}
              approvals={approvals}
              overdueOnly={overdueOnly}
              selectedTaskId={selectedId}
              multiSelect={selection.multiSelectActive}
              selectedIds={selection.selectedIds}
              pendingIds={pendingIds}
              covers={covers}
              names={names}
              agentFaces={agentFaces}
              online={online}
              onSelectTask={select}
              onEditTask={setEditingTaskId}
              onMoveTask={actions.moveTask}
              onToggleTaskSelected={selection.toggleTaskSelected}
              onToggleColumnSelected={selection.toggleColumnSelected}
              onCreate={onCreate}
              onOpenChecklist={setChecklistTaskId}
              runs={runs}
              git={git}
              gitActionsOf={(task) =>
                taskGitActionsOf(git, task, resolveProjectGitIdentity(task.project_id, profile, user))
              }
            />
          </div>
        )}
        {selected && accountId && !(narrow && narrowView === "board") ? (
          <TaskSidePanel
            task={selected}
            targetCommentId={commentId}
            onTargetCommentMissing={dropComment}
            accountId={accountId}
            me={
              profile
                ? { id: profile.id, email: profile.email, full_name: profile.full_name, avatar: profile.avatar }
                : null
            }
            agentActive={runs.running.has(selected.id)}
            askActive={runtime.projects[selected.project_id]?.askBusy === true}
            onClose={() => select(null)}
            onOpenDetail={() => setEditingTaskId(selected.id)}
            onArchive={canWrite ? () => void removal.archive(selected) : null}
            onDelete={canWrite ? () => void removal.remove(selected) : null}
            onReset={canWrite && !runs.running.has(selected.id) ? () => void resetTask(selected) : null}
            composer={canWrite ? composerStateOf(userId, selected.project_id) : null}
            onSendToAgent={(message, mode) => sendToAgent(selected, message, mode)}
            git={selectedGit}
            onReject={rejectionOf(selected)}
          />
        ) : null}
      </div>
      {editingTask ? (
        <BoardTaskEditor
          task={editingTask}
          onArchive={canWrite ? () => void removal.archive(editingTask) : null}
          onDelete={canWrite ? () => void removal.remove(editingTask) : null}
          onOpenChecklist={
            (editingTask.review_checklist ?? []).length > 0 ? () => setChecklistTaskId(editingTask.id) : null
          }
          canVerify={canWrite && columns.agentMap.review === editingTask.boardColumn}
          onReject={rejectionOf(editingTask)}
          onSaved={actions.recordEdit}
          targetCommentId={editingTask.id === selectedId ? commentId : null}
          onTargetCommentMissing={dropComment}
          onClose={() => setEditingTaskId(null)}
        />
      ) : null}
      {newTask.dialog}
      {newTask.handover ? (
        <TaskEditorDialog
          projectId={newTask.handover.projectId}
          create={{
            column: newTask.handover.column,
            seed: newTask.handover.seed,
            onCreate: async (request) => {
              const saved = await actions.createInColumn(
                request.projectId,
                request.column,
                request.task.name,
                request.task.parent_task_id ?? null,
                request,
              );
              toast.success(t(saved.parent_task_id ? "tasks.subtaskCreated" : "tasks.activityCreated"));
              return saved;
            },
          }}
          onClose={newTask.closeEditor}
        />
      ) : null}
      {checklistTask && accountId ? (
        <ChecklistDialog
          task={checklistTask}
          accountId={accountId}
          readOnly={!canWrite || columns.agentMap.review !== checklistTask.boardColumn}
          columns={columns.defs}
          project={data.projects.find((project) => project.id === checklistTask.project_id)}
          onClose={() => setChecklistTaskId(null)}
          onReturned={(columnId) =>
            void afterTaskMoved({
              accountId,
              projectId: checklistTask.project_id,
              taskId: checklistTask.id,
              fromColumn: checklistTask.boardColumn,
              toColumn: columnId,
              config: columns.agentMap,
              queueColumnAgent: queueStatusColumnAgent,
            })
          }
        />
      ) : null}
    </div>
  );
  // Inside the project page the whole page leaves with its board.
  return (
    <TearOffBoardFrame board={boardRecord} enabled={!framed}>
      {page}
    </TearOffBoardFrame>
  );
}

/**
 * The page of a tear-off board window: each of its boards drawn as the main
 * window would, a project's board as the whole project page the caller draws.
 */
export function BoardWindow({ renderProjectBoard }: { renderProjectBoard(projectId: string): ReactNode }) {
  return (
    <BoardWindowPage
      renderBoard={(board) => (board.projectId ? renderProjectBoard(board.projectId) : <WorkspaceBoardPage />)}
    />
  );
}
