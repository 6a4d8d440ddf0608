import { useCallback, useMemo, useRef, useState, type WheelEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  AWAITING_APPROVAL_COLUMN,
  columnAgentRole,
  groupTasksByColumn,
  type BoardColumnConfig,
  type ColumnDefinition,
  isUsersTask,
} from "@/features/tasks";
import { NativeContextMenuHost, useNativeContextMenu, type ContextMenuAction } from "@/features/desktop-menus";
import {
  cachedTaskGitPlan,
  TaskGitCommand,
  trimmedOrNull,
  type TaskGitActionsProps,
  type TaskGitCommandKind,
} from "@/features/git";
import { ApprovalBadge } from "@/features/task-approvals";
import { taskBranchRunInput, useRunButton } from "@/features/run-app";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import type { KanbanTask } from "../model/boardTasks";
import { overdueDays } from "../model/cardFacts";
import { boardTrackWidth, BOARD_COLUMN_GAP, frozenPlacements } from "../model/frozenColumns";
import { isSelectModifier } from "../model/selection";
import { frozenBoardColumns } from "../settings";
import { useCardDrag, type DropTarget } from "../hooks/useCardDrag";
import { useFamilyFolding } from "../hooks/useFamilyFolding";
import type { FamilyTask } from "../model/columnRows";
import { BoardColumn, type ColumnHandlers } from "./BoardColumn";
import { TaskCard, type AgentFace, type CardHandlers } from "./TaskCard";
import { TickerContext } from "./CardRunState";
import { createSecondTicker } from "../model/ticker";
import type { BoardRunFacts } from "../model/runFacts";
import type { CardGitFacts } from "../hooks/useCardGitFacts";

export interface BoardViewProps {
  tasks: KanbanTask[];
  /** Every task of the board by id, started or not: the parents of cards. */
  catalog: ReadonlyMap<string, FamilyTask>;
  defs: ColumnDefinition[];
  columnIds: string[];
  config: BoardColumnConfig;
  today: string;
  userId: string | null;
  canWrite: boolean;
  showProject: boolean;
  /** The approval badge state of the tasks that have one. */
  approvals?: ReadonlyMap<string, { status: string; version: number }>;
  overdueOnly: boolean;
  selectedTaskId: string | null;
  multiSelect: boolean;
  selectedIds: readonly string[];
  pendingIds: ReadonlySet<string>;
  covers: Record<string, string>;
  names: ReadonlyMap<string, string>;
  agentFaces: ReadonlyMap<string, AgentFace>;
  online: ReadonlySet<string>;
  onSelectTask(taskId: string): void;
  onEditTask(taskId: string): void;
  onMoveTask(taskId: string, column: string, index: number, visible: KanbanTask[]): Promise<unknown>;
  onToggleTaskSelected(taskId: string, columnIds: string[], range: boolean): void;
  onToggleColumnSelected(ids: string[]): void;
  /** Opens the new task dialog for the column; null where the user may not create. */
  onCreate: ((column: string) => void) | null;
  onOpenChecklist(taskId: string): void;
  runs: BoardRunFacts;
  git: CardGitFacts;
  /** A card's git entries (its changes, a trial on the computer); null for a task without a folder here. */
  gitActionsOf?: (task: KanbanTask) => Omit<TaskGitActionsProps, "task"> | null;
}

type MenuContext = { kind: "card"; task: KanbanTask } | { kind: "column"; column: string };

/** A git action chosen in a card's menu, running until its dialog closes. */
type CardGitRequest = { task: KanbanTask; action: TaskGitCommandKind; git: Omit<TaskGitActionsProps, "task"> };

/** The columns of a board with drag and drop, frozen columns and the approval column. */
export function BoardView(props: BoardViewProps) {
  const board = useRef<HTMLDivElement>(null);
  const [frozen, setFrozen] = usePersistedSetting(frozenBoardColumns);
  const { compact, collapsed, toggleFamily } = useFamilyFolding(board, props.catalog, props.selectedTaskId);
  const [optimistic, setOptimistic] = useState<Record<string, DropTarget>>({});
  const latest = useRef(props);
  latest.current = props;

  const visible = useMemo(
    () =>
      props.overdueOnly ? props.tasks.filter((task) => overdueDays(task, props.config, props.today) > 0) : props.tasks,
    [props.tasks, props.overdueOnly, props.config, props.today],
  );
  const { columns, byColumn } = useMemo(() => groupTasksByColumn(visible, props.columnIds), [visible, props.columnIds]);
  const approval = byColumn[AWAITING_APPROVAL_COLUMN] ?? [];
  const boardColumns = useMemo(() => columns.filter((key) => key !== AWAITING_APPROVAL_COLUMN), [columns]);
  const placements = useMemo(() => frozenPlacements(boardColumns, frozen), [boardColumns, frozen]);
  const shownByColumn = useMemo(() => withOptimistic(byColumn, visible, optimistic), [byColumn, visible, optimistic]);

  const onDrop = useCallback(
    (taskId: string, target: DropTarget, fromColumn: string) => {
      const own = byColumn[fromColumn]?.findIndex((task) => task.id === taskId) ?? -1;
      if (target.column === fromColumn && target.index === own) return;
      setOptimistic((current) => ({ ...current, [taskId]: target }));
      void latest.current.onMoveTask(taskId, target.column, target.index, visible).finally(() =>
        setOptimistic((current) => {
          const next = { ...current };
          delete next[taskId];
          return next;
        }),
      );
    },
    [byColumn, visible],
  );
  const { drag, copyRef, pressCard, wasDragging } = useCardDrag(board, {
    enabled: props.canWrite && !props.multiSelect,
    isPending: (taskId) => props.pendingIds.has(taskId) || taskId in optimistic,
    onDrop,
  });

  const menu = useNativeContextMenu<MenuContext>();
  const [gitRequest, setGitRequest] = useState<CardGitRequest | null>(null);
  const menuActions = useMenuActions(menu.menu?.context ?? null, props, boardColumns, {
    frozen,
    setFrozen,
    openCreate: (column) => latest.current.onCreate?.(column),
    openGit: setGitRequest,
  });
  const columnsRef = useRef(byColumn);
  columnsRef.current = byColumn;
  const frozenRef = useRef(frozen);
  frozenRef.current = frozen;

  const handlers = useMemo<CardHandlers>(
    () => ({
      onPointerDown: (task, event) => pressCard(task.id, task.boardColumn, event),
      onClick: (task, event) => {
        if (wasDragging()) return;
        const current = latest.current;
        if (current.multiSelect || isSelectModifier(event)) {
          const ids = (columnsRef.current[task.boardColumn] ?? []).map((entry) => entry.id);
          current.onToggleTaskSelected(task.id, ids, event.shiftKey);
        } else current.onSelectTask(task.id);
      },
      onDoubleClick: (task, event) => {
        if (wasDragging() || latest.current.multiSelect || isSelectModifier(event)) return;
        latest.current.onEditTask(task.id);
      },
      onContextMenu: (task, event) => menu.triggerProps({ kind: "card", task }).onContextMenu(event),
      onOpenChecklist: (taskId) => latest.current.onOpenChecklist(taskId),
    }),
    [pressCard, wasDragging, menu.triggerProps],
  );
  const columnHandlers = useMemo<ColumnHandlers>(
    () => ({
      onHeaderMenu: (column, event) => menu.triggerProps({ kind: "column", column }).onContextMenu(event),
      onToggleFrozen: (column) => {
        const current = frozenRef.current;
        setFrozen(current.includes(column) ? current.filter((entry) => entry !== column) : [...current, column]);
      },
      onToggleAll: (ids) => latest.current.onToggleColumnSelected(ids),
      onCreate: (column) => latest.current.onCreate?.(column),
      onToggleFamily: toggleFamily,
    }),
    [menu.triggerProps, setFrozen, toggleFamily],
  );

  const onWheel = (event: WheelEvent<HTMLDivElement>) => {
    const element = board.current;
    if (!element || (event.target as Element).closest("[data-column-list]")) return;
    const sideways =
      Math.abs(event.deltaX) >= Math.abs(event.deltaY) ? event.deltaX : event.shiftKey ? event.deltaY : 0;
    if (sideways) element.scrollLeft += sideways;
  };

  const draggedId = drag?.taskId ?? null;
  const { defs, config, today, userId, canWrite, multiSelect, selectedIds, selectedTaskId } = props;
  const { showProject, covers, names, agentFaces, online, runs, approvals, git } = props;
  const renderCard = useCallback(
    (task: KanbanTask, index: number, nested: boolean) => {
      const role = columnAgentRole(config, task.status);
      return (
        <TaskCard
          task={task}
          index={index}
          columnColor={defs.find((def) => def.id === task.boardColumn)?.color ?? "#8d93a1"}
          showProject={showProject}
          mini={compact}
          nested={nested}
          overdue={overdueDays(task, config, today)}
          approval={approvals?.get(task.id)}
          cover={covers[task.id] ?? null}
          names={names}
          agentFaces={agentFaces}
          online={online}
          selected={!multiSelect && selectedTaskId === task.id}
          multiSelected={multiSelect && selectedIds.includes(task.id)}
          canWrite={canWrite}
          canVerify={canWrite && role === "review"}
          queueInactive={userId !== null && role === "queue" && !isUsersTask(task, userId)}
          hidden={draggedId === task.id}
          running={runs.running.has(task.id)}
          queued={runs.queued.has(task.id)}
          merging={git.merging.has(task.id)}
          merged={git.merged.has(task.id)}
          missingBranch={git.missing.has(task.id)}
          diffStat={git.stats[task.id] ?? null}
          startedAt={runs.startedAt[task.id] ?? null}
          reasoning={runs.reasoning[task.id]}
          handlers={handlers}
        />
      );
    },
    [
      defs,
      config,
      today,
      userId,
      canWrite,
      multiSelect,
      selectedIds,
      selectedTaskId,
      showProject,
      covers,
      names,
      agentFaces,
      online,
      compact,
      draggedId,
      handlers,
      runs,
      approvals,
      git,
    ],
  );

  const columnTitles = useMemo(() => new Map(defs.map((def) => [def.id, def.title])), [defs]);
  const [ticker] = useState(createSecondTicker);
  return (
    <TickerContext.Provider value={ticker}>
      <div
        ref={board}
        data-testid="board"
        className="relative flex h-full min-h-0 overflow-x-auto pb-2"
        onWheel={onWheel}
        style={{ gap: BOARD_COLUMN_GAP }}
      >
        <div
          className="flex min-h-0"
          style={{ gap: BOARD_COLUMN_GAP, minWidth: boardTrackWidth(boardColumns.length + (approval.length ? 1 : 0)) }}
        >
          {approval.length > 0 ? (
            <ApprovalColumn cards={approval} approvals={props.approvals} onOpen={props.onEditTask} />
          ) : null}
          {boardColumns.map((key) => {
            const def = props.defs.find((entry) => entry.id === key);
            if (!def) return null;
            return (
              <BoardColumn
                key={key}
                def={def}
                cards={shownByColumn[key] ?? NO_CARDS}
                today={props.today}
                frozen={placements[key] ?? null}
                placeholderAt={drag?.target && drag.target.column === key ? drag.target.index : null}
                placeholderHeight={drag?.height ?? 0}
                canWrite={props.canWrite}
                canCreate={props.onCreate !== null}
                multiSelect={props.multiSelect}
                selectedIds={props.multiSelect ? props.selectedIds : NO_IDS}
                overdueOnly={props.overdueOnly}
                catalog={props.catalog}
                collapsed={collapsed}
                columnTitles={columnTitles}
                handlers={columnHandlers}
                renderCard={renderCard}
              />
            );
          })}
        </div>
        {drag ? (
          <div
            ref={copyRef}
            aria-hidden
            data-testid="drag-copy"
            className="pointer-events-none fixed left-0 top-0 z-50 rounded-lg border bg-card p-3 text-sm shadow-xl will-change-transform"
            style={{ width: drag.width, height: drag.height }}
          >
            {visible.find((task) => task.id === drag.taskId)?.name}
          </div>
        ) : null}
        <NativeContextMenuHost menu={menu.menu} actions={menuActions} onClose={menu.close} />
        {gitRequest ? (
          <TaskGitCommand
            key={`${gitRequest.task.id}:${gitRequest.action}`}
            task={gitRequest.task}
            {...gitRequest.git}
            action={gitRequest.action}
            onDone={() => setGitRequest(null)}
          />
        ) : null}
      </div>
    </TickerContext.Provider>
  );
}

const NO_CARDS: KanbanTask[] = [];
const NO_IDS: string[] = [];

/** The cards of each column with the dropped ones shown at their targets until their moves end. */
function withOptimistic(
  byColumn: Record<string, KanbanTask[]>,
  visible: readonly KanbanTask[],
  optimistic: Record<string, DropTarget>,
): Record<string, KanbanTask[]> {
  const moved = Object.entries(optimistic);
  if (moved.length === 0) return byColumn;
  const away = new Set(moved.map(([id]) => id));
  const shown: Record<string, KanbanTask[]> = {};
  for (const [key, cards] of Object.entries(byColumn)) {
    const arriving = moved.filter(([, target]) => target.column === key);
    if (arriving.length === 0 && !cards.some((card) => away.has(card.id))) {
      shown[key] = cards;
      continue;
    }
    const kept = cards.filter((card) => !away.has(card.id));
    for (const [id, target] of arriving) {
      const card = visible.find((task) => task.id === id);
      if (card) kept.splice(Math.min(target.index, kept.length), 0, { ...card, boardColumn: key });
    }
    shown[key] = kept;
  }
  return shown;
}

function ApprovalColumn({ cards, approvals, onOpen }: ApprovalColumnProps) {
  const t = useTranslate();
  return (
    <section
      data-testid="board-column-awaiting_approval"
      className="flex w-[280px] shrink-0 flex-col rounded-xl border p-2"
    >
      <header className="flex items-center gap-2 px-1 pb-2">
        <h3 className="text-sm font-semibold">{t("taskApproval.columnTitle")}</h3>
        <span className="rounded-full bg-secondary px-2 text-xs">{cards.length}</span>
      </header>
      <p className="px-1 pb-2 text-xs text-muted-foreground">{t("taskApproval.columnHint")}</p>
      <div className="flex flex-col gap-2 overflow-y-auto">
        {cards.map((task) => (
          <button
            key={task.id}
            type="button"
            className="rounded-lg border bg-card p-3 text-left text-sm"
            onClick={() => onOpen(task.id)}
          >
            <span className="block font-medium">{task.name}</span>
            <ApprovalBadge approval={approvals?.get(task.id)} />
            <span className="text-xs text-primary">{t("taskApproval.openReview")}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

interface ApprovalColumnProps {
  cards: KanbanTask[];
  approvals: BoardViewProps["approvals"];
  onOpen(taskId: string): void;
}

interface MenuHandlers {
  frozen: string[];
  setFrozen: (keys: string[]) => void;
  openCreate: (column: string) => void;
  openGit: (request: CardGitRequest) => void;
}

type RunButton = ReturnType<typeof useRunButton>;

/** A card's run entry: the task's run-app button, as a menu entry, where that button would be offered. */
function cardRunEntry(
  task: KanbanTask,
  git: Omit<TaskGitActionsProps, "task">,
  runButton: RunButton,
  t: (key: string) => string,
): ContextMenuAction[] {
  if (!isAgentRuntimeAvailable()) return [];
  const run = runButton(taskBranchRunInput(task, task.projectName, git.cwd, git.gitUser));
  if (!run.folder) return [];
  return [{ id: "run", label: t(run.labelKey), onSelect: run.run }];
}

/** A card's git entries and its run, for a task with a branch in a project whose folder is on this computer. */
function cardGitEntries(
  task: KanbanTask,
  props: BoardViewProps,
  openGit: MenuHandlers["openGit"],
  runButton: RunButton,
  t: (key: string) => string,
): ContextMenuAction[] {
  const git = trimmedOrNull(task.git_branch) ? props.gitActionsOf?.(task) : null;
  if (!git) return [];
  // Read when the menu opens, so a branch tried since shows as being on trial.
  const trialLabel = cachedTaskGitPlan(task, git).inTrial ? "workspace.inTrial" : "workspace.tryOnComputer";
  return [
    { id: "changes", label: t("workspace.seeChanges"), onSelect: () => openGit({ task, action: "changes", git }) },
    { id: "trial", label: t(trialLabel), onSelect: () => openGit({ task, action: "trial", git }) },
    ...cardRunEntry(task, git, runButton, t),
  ];
}

/** The native context menu's entries of a card or a column header. */
function useMenuActions(
  context: MenuContext | null,
  props: BoardViewProps,
  columns: string[],
  { frozen, setFrozen, openCreate, openGit }: MenuHandlers,
): ContextMenuAction[] {
  const t = useTranslate();
  const runButton = useRunButton();
  if (!context) return [];
  if (context.kind === "column") {
    const title = props.defs.find((def) => def.id === context.column)?.title ?? context.column;
    const isFrozen = frozen.includes(context.column);
    const add: ContextMenuAction[] =
      props.canWrite && props.onCreate
        ? [{ id: "add", label: t("common.add"), onSelect: () => openCreate(context.column) }]
        : [];
    return [
      ...add,
      {
        id: "freeze",
        label: t(isFrozen ? "kanban.unfreezeColumn" : "kanban.freezeColumn", { name: title }),
        onSelect: () =>
          setFrozen(isFrozen ? frozen.filter((key) => key !== context.column) : [...frozen, context.column]),
      },
    ];
  }
  const { task } = context;
  const actions: ContextMenuAction[] = [
    { id: "open", label: t("common.open"), onSelect: () => props.onSelectTask(task.id) },
    ...cardGitEntries(task, props, openGit, runButton, t),
  ];
  if (!props.canWrite) return actions;
  actions.push({ id: "edit", label: t("common.edit"), onSelect: () => props.onEditTask(task.id) });
  actions.push({
    id: "move",
    label: t("kanban.moveTo"),
    children: columns
      .filter((key) => key !== task.boardColumn)
      .map((key) => ({
        id: key,
        label: props.defs.find((def) => def.id === key)?.title ?? key,
        onSelect: () => {
          const count = props.tasks.filter((entry) => entry.boardColumn === key).length;
          void props.onMoveTask(task.id, key, count, props.tasks);
        },
      })),
  });
  return actions;
}
