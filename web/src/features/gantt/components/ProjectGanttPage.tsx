import { useCallback, useEffect, useMemo } from "react";
import { useAuth } from "@/features/auth";
import {
  BatchToolbar,
  boardTaskOfSaved,
  projectHistoryKey,
  HostedTaskEditor,
  createWithColumnAgent,
  failureText,
  filterableOf,
  filterTaskList,
  useBatchActions,
  useBoardActions,
  useBoardData,
  useBoardSelection,
  useKanbanTasks,
  useReportPageControls,
  useTaskFiltersParam,
  useTaskParam,
  useTaskRemoval,
  useToday,
  useBoardWriteAccess,
  type ReportPageControls,
} from "@/features/board";
import { resolveProjectGitIdentity } from "@/features/git";
import { TaskEditorDialog, type NewTaskRequest } from "@/features/task-detail";
import { canStartAgentRuns } from "@/features/task-runs";
import { useAccountColumns, type SavedTask } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { useGanttNewTask } from "../hooks/useGanttNewTask";
import { useGanttWrites } from "../hooks/useGanttWrites";
import { ancestorsOf, buildChartTasks } from "../model/chartTasks";
import { ganttCollapse, ganttViewMode } from "../settings";
import { GanttTaskView } from "./GanttTaskView";

const GANTT_REMOVAL_TEXTS = {
  archived: "tasks.ganttArchived",
  archivedWithChildren: "tasks.ganttArchivedWithChildren",
  deleted: "tasks.ganttDeleted",
  deletedWithChildren: "tasks.ganttDeletedWithChildren",
};

/**
 * A project's tasks on a timeline: the project page's Gantt view, writing
 * through the real backend. The page's header holds its tools, acting
 * through the controls this view reports.
 */
export function ProjectGanttPage({
  projectId,
  projectName,
  onControlsChange,
}: {
  projectId: string;
  projectName: string;
  onControlsChange?: ReportPageControls;
}) {
  const t = useTranslate();
  const { currentAccount, user, profile } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const scope = useMemo(
    () => (accountId ? { kind: "project" as const, accountId, projectId } : null),
    [accountId, projectId],
  );
  const store = useBoardData(scope);
  const { data, update } = store;
  const today = useToday();
  const columns = useAccountColumns();
  // A member who may not change tasks gets the chart to read: no drags, no new or removed tasks, no batch tools.
  const readOnly = !useBoardWriteAccess() || accountId === null;
  const tasks = useMemo(() => data.tasks.filter((task) => !task.archived_at), [data.tasks]);
  // The rows follow the page's URL filters, as the board's cards do; writes and the editor still see every task.
  const [filters] = useTaskFiltersParam();
  const shownTasks = useMemo(() => {
    const byId = new Map(tasks.map((task) => [task.id, task]));
    return filterTaskList(
      tasks.map((task) => filterableOf(task, byId, projectName)),
      filters,
      today,
    ).map((entry) => entry.task);
  }, [tasks, filters, today, projectName]);

  const shownIds = useMemo(() => shownTasks.map((task) => task.id), [shownTasks]);
  const selection = useBoardSelection(shownIds);
  const kanban = useKanbanTasks(data, today);
  const shownCards = useMemo(() => {
    const shown = new Set(shownIds);
    return kanban.filter((card) => shown.has(card.id));
  }, [kanban, shownIds]);
  const pickedIds = useMemo(() => new Set(selection.selectedIds), [selection.selectedIds]);

  const [viewMode, setViewMode] = usePersistedSetting(ganttViewMode);
  const collapseSetting = useMemo(() => ganttCollapse(projectId), [projectId]);
  const [collapsedIds, setCollapsedIds] = usePersistedSetting(collapseSetting);
  const [selectedId, setSelectedId] = useTaskParam();

  // A selected task's parents open, and stay open.
  useEffect(() => {
    if (!selectedId) return;
    const shown = new Set(ancestorsOf(selectedId, tasks));
    if (collapsedIds.some((id) => shown.has(id))) setCollapsedIds(collapsedIds.filter((id) => !shown.has(id)));
  }, [selectedId, tasks, collapsedIds, setCollapsedIds]);
  const collapsed = useMemo(() => new Set(collapsedIds), [collapsedIds]);
  const rows = useMemo(() => buildChartTasks(shownTasks, collapsed, today), [shownTasks, collapsed, today]);

  const writes = useGanttWrites<(typeof tasks)[number]>({
    accountId,
    projectId,
    tasks,
    patchTasks: useCallback((change) => update((current) => ({ ...current, tasks: change(current.tasks) })), [update]),
  });

  useReportPageControls(
    onControlsChange,
    {
      canWrite: !readOnly,
      canUndo: writes.canUndo,
      canRedo: writes.canRedo,
      multiSelectActive: readOnly ? null : selection.multiSelectActive,
      tasks: data.tasks,
      loading: store.loading,
      csvRows: shownTasks,
    },
    {
      undo: () => void writes.undo(),
      redo: () => void writes.redo(),
      toggleMultiSelect: selection.multiSelectActive ? selection.exitMultiSelect : selection.enterMultiSelect,
      createTask: () => {
        if (!readOnly) openNewTask(null);
      },
      openTask: setSelectedId,
    },
  );

  const actions = useBoardActions({
    accountId,
    userId: user?.id ?? null,
    data,
    update,
    columns,
    capabilities: { agentRuns: canStartAgentRuns() },
    gitUserOf: (id) => resolveProjectGitIdentity(id, profile, user),
    historyKey: projectHistoryKey(projectId),
  });
  const removal = useTaskRemoval({
    tasks: data.tasks,
    projects: data.projects,
    archiveTask: actions.archiveTask,
    restoreArchivedTask: actions.restoreArchivedTask,
    deleteTask: actions.deleteTask,
    undoDelete: actions.undoDelete,
    onGone: () => setSelectedId(null),
    texts: GANTT_REMOVAL_TEXTS,
  });
  const taskById = (id: string) => data.tasks.find((task) => task.id === id);
  const batch = useBatchActions({
    canWrite: !readOnly,
    tasks: shownCards,
    allTasks: data.tasks,
    projects: data.projects,
    selectedIds: selection.selectedIds,
    clearSelection: selection.clearSelection,
    openTaskId: selectedId,
    closeTask: () => setSelectedId(null),
    moveTasksToColumn: (ids, column) => actions.moveTasksToColumn(ids, column, shownCards),
    archiveTask: actions.archiveTask,
    restoreArchivedTask: actions.restoreArchivedTask,
    deleteTask: actions.deleteTask,
    undoDelete: actions.undoDelete,
  });

  /** A task made on the page: on the timeline at once, an undoable step, and told. */
  const recordCreated = (saved: SavedTask, subtask: boolean) => {
    writes.addCreated(boardTaskOfSaved(saved));
    toast.success(t(subtask ? "tasks.subtaskCreated" : "tasks.activityCreated"));
    void store.refetch();
  };
  const newTask = useGanttNewTask({
    accountId,
    projectId,
    config: columns.agentMap,
    firstColumn: columns.columnIds[0] ?? null,
    onCreated: recordCreated,
  });
  const createFromEditor = async (request: NewTaskRequest): Promise<SavedTask> => {
    if (!accountId) throw new Error(t("errors.accountUnavailable"));
    const saved = await createWithColumnAgent({ ...request, accountId, config: columns.agentMap });
    const made = { ...saved, assignee_ids: [...(request.assigneeIds ?? [])] };
    recordCreated(made, made.parent_task_id != null);
    return made;
  };
  // The selected task is the one in the editor: closing it clears the selection, so it stays closed.
  const editing = selectedId ? (tasks.find((task) => task.id === selectedId) ?? null) : null;
  const openNewTask = (parentTaskId: string | null) => {
    setSelectedId(null);
    newTask.open(parentTaskId);
  };

  return (
    <>
      <GanttTaskView
        loading={store.loading}
        saveStatus={writes.saveStatus}
        readOnly={readOnly}
        toolbar={
          selection.multiSelectActive && !readOnly ? (
            <BatchToolbar
              count={selection.selectedIds.length}
              busy={batch.busy}
              columns={columns.defs}
              onMove={(column) => void batch.moveSelected(column)}
              onArchive={() => void batch.archiveSelected()}
              onDelete={() => void batch.deleteSelected()}
            />
          ) : null
        }
        chart={{
          rows,
          projectName,
          today,
          title: t("gantt.listTitle"),
          viewMode,
          onViewModeChange: setViewMode,
          readOnly,
          selectedTaskId: selectedId,
          collapsed,
          onToggleCollapse: (id) =>
            setCollapsedIds(collapsed.has(id) ? collapsedIds.filter((entry) => entry !== id) : [...collapsedIds, id]),
          pickedIds,
          // In multi-selection a click picks the row for the batch instead of opening it.
          onTaskClick: (id) =>
            selection.multiSelectActive ? selection.toggleTaskSelected(id, shownIds, false) : setSelectedId(id),
          onDateChange: (id, dates) =>
            writes.changeDates(id, { start_date: dates.start, end_date: dates.end, progress: dates.progress }),
          onRowReorder: (dragged, target, movingDown) => void writes.reorder(dragged, target, movingDown),
          onAddSubtask: (id) => openNewTask(id),
          onArchive: (id) => {
            const task = taskById(id);
            if (task) void removal.archive(task);
          },
          onDelete: (id) => {
            const task = taskById(id);
            if (task)
              void removal.remove(task).catch((failure) => toast.error(failureText(failure, "tasks.deleteFailed")));
          },
        }}
      />
      {newTask.dialog}
      {editing ? (
        <HostedTaskEditor
          key={editing.id}
          task={editing}
          record={actions.recordEdit}
          onArchive={readOnly ? undefined : () => void removal.archive(editing)}
          onDelete={readOnly ? undefined : () => void removal.remove(editing)}
          onClose={() => setSelectedId(null)}
        />
      ) : newTask.handover ? (
        <TaskEditorDialog
          projectId={projectId}
          create={{
            column: newTask.handover.column ?? columns.columnIds[0] ?? null,
            seed: newTask.handover.seed,
            onCreate: createFromEditor,
          }}
          onClose={newTask.closeEditor}
        />
      ) : null}
    </>
  );
}
