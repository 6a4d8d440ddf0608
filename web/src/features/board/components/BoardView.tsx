import { useCallback, useMemo, useRef, useState, type MouseEvent, type WheelEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  AWAITING_APPROVAL_COLUMN,
  columnAgentRole,
  groupTasksByColumn,
  normalizeColumnKey,
  type BoardColumnConfig,
  type ColumnDefinition,
} from "@/features/tasks";
import { NativeContextMenuHost, useNativeContextMenu, type ContextMenuAction } from "@/features/desktop-menus";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import type { KanbanTask } from "../model/boardTasks";
import { overdueDays } from "../model/cardFacts";
import { boardTrackWidth, BOARD_COLUMN_GAP, frozenPlacements } from "../model/frozenColumns";
import { isSelectModifier } from "../model/selection";
import { isUsersTask } from "../model/moveRules";
import { frozenBoardColumns } from "../settings";
import { useCardDrag, type DropTarget } from "../hooks/useCardDrag";
import { useCompactMode } from "../hooks/useCompactMode";
import { BoardColumn } from "./BoardColumn";
import { TaskCard } from "./TaskCard";

export interface BoardViewProps {
  tasks: KanbanTask[];
  catalog: ReadonlyMap<string, KanbanTask | { id: string; name: string; status: string }>;
  defs: ColumnDefinition[];
  columnIds: string[];
  config: BoardColumnConfig;
  today: string;
  userId: string | null;
  canWrite: boolean;
  showProject: boolean;
  overdueOnly: boolean;
  selectedTaskId: string | null;
  multiSelect: boolean;
  selectedIds: readonly string[];
  pendingIds: ReadonlySet<string>;
  covers: Record<string, string>;
  names: ReadonlyMap<string, string>;
  onSelectTask(taskId: string): void;
  onEditTask(taskId: string): void;
  onMoveTask(taskId: string, column: string, index: number, visible: KanbanTask[]): Promise<unknown>;
  onToggleTaskSelected(taskId: string, columnIds: string[], range: boolean): void;
  onToggleColumnSelected(ids: string[]): void;
  onCreate: ((column: string, name: string) => Promise<unknown>) | null;
  onOpenChecklist(taskId: string): void;
}

type MenuContext = { kind: "card"; task: KanbanTask } | { kind: "column"; column: string };

/** The columns of a board with drag and drop, frozen columns and the approval column. */
export function BoardView(props: BoardViewProps) {
  const t = useTranslate();
  const board = useRef<HTMLDivElement>(null);
  const [frozen, setFrozen] = usePersistedSetting(frozenBoardColumns);
  const compact = useCompactMode(board);
  const [optimistic, setOptimistic] = useState<Record<string, DropTarget>>({});

  const visible = useMemo(
    () =>
      props.overdueOnly ? props.tasks.filter((task) => overdueDays(task, props.config, props.today) > 0) : props.tasks,
    [props.tasks, props.overdueOnly, props.config, props.today],
  );
  const { columns, byColumn } = useMemo(() => groupTasksByColumn(visible, props.columnIds), [visible, props.columnIds]);
  const approval = byColumn[AWAITING_APPROVAL_COLUMN] ?? [];
  const boardColumns = columns.filter((key) => key !== AWAITING_APPROVAL_COLUMN);
  const placements = useMemo(() => frozenPlacements(boardColumns, frozen), [boardColumns, frozen]);

  const latest = useRef(props);
  latest.current = props;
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
  const { drag, pressCard, wasDragging } = useCardDrag(board, {
    enabled: props.canWrite && !props.multiSelect,
    isPending: (taskId) => props.pendingIds.has(taskId) || taskId in optimistic,
    onDrop,
  });

  const menu = useNativeContextMenu<MenuContext>();
  const menuActions = useMenuActions(menu.menu?.context ?? null, props, boardColumns, frozen, setFrozen);

  const onWheel = (event: WheelEvent<HTMLDivElement>) => {
    const element = board.current;
    if (!element || (event.target as Element).closest("[data-column-list]")) return;
    const sideways =
      Math.abs(event.deltaX) >= Math.abs(event.deltaY) ? event.deltaX : event.shiftKey ? event.deltaY : 0;
    if (sideways) element.scrollLeft += sideways;
  };

  const dragTarget = drag?.target ?? null;
  const renderCard = (task: KanbanTask, index: number) => {
    const parent = task.parent_task_id ? props.catalog.get(task.parent_task_id) : undefined;
    const parentColumn = parent ? props.defs.find((def) => def.id === normalizeColumnKey(parent.status)) : undefined;
    const people = task.assignee_ids.map((id) => props.names.get(id) ?? "?");
    const inQueue = columnAgentRole(props.config, task.status) === "queue";
    return (
      <TaskCard
        task={task}
        index={index}
        columnColor={props.defs.find((def) => def.id === task.boardColumn)?.color ?? "#8d93a1"}
        showProject={props.showProject}
        mini={compact}
        overdue={overdueDays(task, props.config, props.today)}
        parentLine={
          parent
            ? `${parentColumn ? t("kanban.parentContext", { column: parentColumn.title }) : t("kanban.parentContextPlain")}: ${parent.name}`
            : null
        }
        cover={props.covers[task.id] ?? null}
        assigneeNames={people}
        selected={!props.multiSelect && props.selectedTaskId === task.id}
        multiSelected={props.multiSelect && props.selectedIds.includes(task.id)}
        canWrite={props.canWrite}
        canVerify={props.canWrite && columnAgentRole(props.config, task.status) === "review"}
        queueInactive={props.userId !== null && inQueue && !isUsersTask(task, props.userId)}
        hidden={drag?.taskId === task.id}
        onPointerDown={(event) => pressCard(task.id, task.boardColumn, event)}
        onClick={(event: MouseEvent<HTMLElement>) => {
          if (wasDragging()) return;
          if (props.multiSelect || isSelectModifier(event)) {
            const ids = (byColumn[task.boardColumn] ?? []).map((entry) => entry.id);
            props.onToggleTaskSelected(task.id, ids, event.shiftKey);
          } else props.onSelectTask(task.id);
        }}
        onDoubleClick={(event) => {
          if (wasDragging() || props.multiSelect || isSelectModifier(event)) return;
          props.onEditTask(task.id);
        }}
        onContextMenu={menu.triggerProps({ kind: "card", task }).onContextMenu}
        onOpenChecklist={() => props.onOpenChecklist(task.id)}
      />
    );
  };

  const cardsOf = (key: string) => {
    const cards = byColumn[key] ?? [];
    const moved = Object.entries(optimistic);
    if (moved.length === 0) return cards;
    // A dropped card shows at its target until its move ends.
    const away = new Set(moved.map(([id]) => id));
    const kept = cards.filter((card) => !away.has(card.id));
    for (const [id, target] of moved) {
      if (target.column !== key) continue;
      const card = visible.find((task) => task.id === id);
      if (card) kept.splice(Math.min(target.index, kept.length), 0, { ...card, boardColumn: key });
    }
    return kept;
  };

  return (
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
        {approval.length > 0 ? <ApprovalColumn cards={approval} onOpen={props.onEditTask} /> : null}
        {boardColumns.map((key) => {
          const def = props.defs.find((entry) => entry.id === key);
          if (!def) return null;
          return (
            <BoardColumn
              key={key}
              def={def}
              cards={cardsOf(key)}
              today={props.today}
              frozen={placements[key] ?? null}
              placeholderAt={dragTarget && dragTarget.column === key ? dragTarget.index : null}
              placeholderHeight={drag?.height ?? 0}
              canWrite={props.canWrite}
              multiSelect={props.multiSelect}
              selectedIds={props.selectedIds}
              overdueOnly={props.overdueOnly}
              onHeaderMenu={menu.triggerProps({ kind: "column", column: key }).onContextMenu}
              onToggleFrozen={() =>
                setFrozen(frozen.includes(key) ? frozen.filter((entry) => entry !== key) : [...frozen, key])
              }
              onToggleAll={props.onToggleColumnSelected}
              onCreate={props.onCreate ? (name) => props.onCreate!(key, name) : null}
              renderCard={renderCard}
            />
          );
        })}
      </div>
      {drag ? (
        <div
          aria-hidden
          data-testid="drag-copy"
          className="pointer-events-none fixed z-50 rounded-lg border bg-card p-3 text-sm shadow-xl"
          style={{ left: drag.x - drag.offsetX, top: drag.y - drag.offsetY, width: drag.width, height: drag.height }}
        >
          {visible.find((task) => task.id === drag.taskId)?.name}
        </div>
      ) : null}
      <NativeContextMenuHost menu={menu.menu} actions={menuActions} onClose={menu.close} />
    </div>
  );
}

function ApprovalColumn({ cards, onOpen }: { cards: KanbanTask[]; onOpen(taskId: string): void }) {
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
            <span className="text-xs text-primary">{t("taskApproval.openReview")}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

/** The native context menu's entries of a card or a column header. */
function useMenuActions(
  context: MenuContext | null,
  props: BoardViewProps,
  columns: string[],
  frozen: string[],
  setFrozen: (keys: string[]) => void,
): ContextMenuAction[] {
  const t = useTranslate();
  if (!context) return [];
  if (context.kind === "column") {
    const title = props.defs.find((def) => def.id === context.column)?.title ?? context.column;
    const isFrozen = frozen.includes(context.column);
    return [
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
