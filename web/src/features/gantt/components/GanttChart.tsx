import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { Archive, ChevronDown, ChevronRight, GitBranch, GripVertical, Plus, Trash2 } from "lucide-react";
import { formatElapsed } from "@/features/agents";
import { NativeContextMenuHost, useNativeContextMenu, type ContextMenuAction } from "@/features/desktop-menus";
import { useLocale } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { useMediaQuery } from "@/ui/useMediaQuery";
import type { ChartTask } from "../model/chartTasks";
import { dateForLabel } from "../model/days";
import {
  cellLabels,
  formatter,
  ListToggle,
  TimelineGridLines,
  TimelineHeader,
  TodayLine,
  useWidth,
  ViewModeSwitch,
} from "./TimelineParts";
import {
  barFill,
  barGeometry,
  dayDelta,
  dayX,
  dragKindAt,
  draggedDates,
  GANTT_GEOMETRY as G,
  initialScroll,
  pixelsPerDay,
  reorderTargetRow,
  tierCells,
  timelineRange,
  type DragKind,
  type GanttViewMode,
} from "../model/timeline";

export interface GanttChartProps {
  rows: readonly ChartTask[];
  /** Named in the bars' hover cards. */
  projectName?: string;
  today: string;
  title: string;
  viewMode: GanttViewMode;
  onViewModeChange(mode: GanttViewMode): void;
  readOnly: boolean;
  selectedTaskId: string | null;
  /** The rows picked for a batch while multi-selection is on. */
  pickedIds?: ReadonlySet<string>;
  onTaskClick(taskId: string): void;
  onDateChange(taskId: string, dates: { start: string; end: string; progress: number }): void;
  collapsed: ReadonlySet<string>;
  onToggleCollapse(taskId: string): void;
  onDelete?(taskId: string): void;
  onArchive?(taskId: string): void;
  onAddSubtask?(taskId: string): void;
  onRowReorder?(draggedId: string, targetId: string, movingDown: boolean): void;
  /** Shown at the head of the toolbar, before the scale buttons. */
  status?: ReactNode;
}

interface BarDrag {
  taskId: string;
  kind: DragKind;
  startX: number;
  startY: number;
  delta: number;
  moved: boolean;
}

interface RowDrag {
  taskId: string;
  startY: number;
  target: number | null;
}

const COMPACT_QUERY = "(max-width: 767px)";
const HOVER_CLOSE_MS = 120;

/** Below 768 px the task list leaves the timeline its width and opens over it on demand. */
function useCompactLayout(): boolean {
  return useMediaQuery(COMPACT_QUERY);
}

interface Hover {
  taskId: string;
  x: number;
  y: number;
}

/** The bar under the pointer, kept a moment after the pointer leaves so the card does not flicker. */
function useHover() {
  const [hover, setHover] = useState<Hover | null>(null);
  const closing = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelClose = () => {
    if (closing.current) clearTimeout(closing.current);
    closing.current = null;
  };
  useEffect(() => cancelClose, []);
  return {
    hover,
    show: (taskId: string, event: React.PointerEvent) => {
      cancelClose();
      setHover({ taskId, x: event.clientX, y: event.clientY });
    },
    hide: () => {
      cancelClose();
      closing.current = setTimeout(() => setHover(null), HOVER_CLOSE_MS);
    },
  };
}

const BAR_TEXT = "#3a4257";

/** The project chart: the task list on the left, the bars on a calendar on the right. */
export function GanttChart(props: GanttChartProps) {
  const { t, locale } = useLocale();
  const { rows, today, viewMode, readOnly } = props;
  const isSelected = (id: string) => id === props.selectedTaskId || (props.pickedIds?.has(id) ?? false);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const compact = useCompactLayout();
  const [listOpen, setListOpen] = useState(false);
  useEffect(() => {
    if (!compact) setListOpen(false);
  }, [compact]);
  const listWidth = compact ? 0 : G.listWidth;
  const available = Math.max(useWidth(scroller) - listWidth, 0);
  const hovering = useHover();
  const range = useMemo(() => timelineRange(rows, viewMode, today), [rows, viewMode, today]);
  const perDay = pixelsPerDay(viewMode, range.totalDays, available);
  const width = Math.max(range.totalDays * perDay, available);
  const tiers = useMemo(
    () => tierCells(viewMode, range, perDay, width, today),
    [viewMode, range, perDay, width, today],
  );
  const labels = useMemo(() => cellLabels(viewMode, locale), [viewMode, locale]);
  const spanText = useMemo(() => {
    const format = formatter(locale, { day: "numeric", month: "short", year: "numeric" });
    return (span: { start: string; end: string }) =>
      `${format.format(dateForLabel(span.start))} → ${format.format(dateForLabel(span.end))}`;
  }, [locale]);
  const [drag, setDrag] = useState<BarDrag | null>(null);
  const [rowDrag, setRowDrag] = useState<RowDrag | null>(null);
  const [overrides, setOverrides] = useState<Record<string, { start: string; end: string }>>({});
  const suppressClick = useRef(false);
  // Only the click that the release of a drag itself makes is ignored; a
  // drag released off any row makes none, and must not eat the next one.
  const suppressNextClick = () => {
    suppressClick.current = true;
    setTimeout(() => (suppressClick.current = false), 0);
  };
  const scrolledOnce = useRef(false);
  const menu = useNativeContextMenu<string>();
  const menuActions = rowMenuActions(
    rows.find((row) => row.id === menu.menu?.context),
    props,
    t,
  );

  // An override stays until the task's data shows the same dates (or the task is gone).
  useEffect(() => {
    setOverrides((current) => {
      const kept = Object.fromEntries(
        Object.entries(current).filter(([id, dates]) => {
          const row = rows.find((entry) => entry.id === id);
          return row && (row.start !== dates.start || row.end !== dates.end);
        }),
      );
      return Object.keys(kept).length === Object.keys(current).length ? current : kept;
    });
  }, [rows]);

  useEffect(() => {
    if (!scroller || scrolledOnce.current || available === 0) return;
    scrolledOnce.current = true;
    scroller.scrollLeft = initialScroll(rows, range, perDay, today);
  }, [scroller, available, rows, range, perDay, today]);

  useEffect(() => {
    if (!props.selectedTaskId || !scroller) return;
    scroller
      .querySelector(`[data-gantt-row="${CSS.escape(props.selectedTaskId)}"]`)
      ?.scrollIntoView?.({ block: "nearest" });
  }, [props.selectedTaskId, scroller]);

  const spanOf = (row: ChartTask) => {
    const override = overrides[row.id];
    const base = override ?? { start: row.start, end: row.end };
    return drag && drag.taskId === row.id ? draggedDates(drag.kind, base, drag.delta) : base;
  };

  const startBarDrag = (event: ReactPointerEvent<HTMLDivElement>, row: ChartTask) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    if (readOnly || row.hasChildren) {
      setDrag({ taskId: row.id, kind: "move", startX: event.clientX, startY: event.clientY, delta: 0, moved: false });
      return;
    }
    const box = event.currentTarget.getBoundingClientRect();
    const kind = dragKindAt(event.clientX - box.left, box.width);
    setDrag({ taskId: row.id, kind, startX: event.clientX, startY: event.clientY, delta: 0, moved: false });
  };

  const latestDrag = useRef(drag);
  latestDrag.current = drag;
  const latestProps = useRef(props);
  latestProps.current = props;
  const latestSpan = useRef(spanOf);
  latestSpan.current = spanOf;

  useEffect(() => {
    if (!drag) return;
    const locked = readOnly || rows.find((row) => row.id === drag.taskId)?.hasChildren;
    const onMove = (event: PointerEvent) => {
      const current = latestDrag.current;
      if (!current) return;
      const travelX = event.clientX - current.startX;
      const travelY = event.clientY - current.startY;
      const moved = current.moved || Math.abs(travelX) > G.dragThreshold || Math.abs(travelY) > G.dragThreshold;
      setDrag({ ...current, moved, delta: locked || !moved ? 0 : dayDelta(travelX, perDay) });
    };
    const onUp = () => {
      const current = latestDrag.current;
      setDrag(null);
      if (!current) return;
      const row = rows.find((entry) => entry.id === current.taskId);
      if (!current.moved) {
        if (row) latestProps.current.onTaskClick(row.id);
        return;
      }
      suppressNextClick();
      if (!row || locked || current.delta === 0) return;
      const base = overrides[row.id] ?? { start: row.start, end: row.end };
      const dates = draggedDates(current.kind, base, current.delta);
      setOverrides((all) => ({ ...all, [row.id]: dates }));
      latestProps.current.onDateChange(row.id, { ...dates, progress: row.progress });
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp, { once: true });
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
    // The listeners live from pointer down to pointer up.
  }, [drag?.taskId]);

  const listRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!rowDrag) return;
    const onMove = (event: PointerEvent) => {
      setRowDrag((current) => {
        if (!current) return current;
        if (current.target === null && Math.abs(event.clientY - current.startY) <= G.dragThreshold) return current;
        const top = listRef.current?.getBoundingClientRect().top ?? 0;
        return { ...current, target: reorderTargetRow(event.clientY, top, scroller?.scrollTop ?? 0, rows.length) };
      });
    };
    const onUp = () => {
      setRowDrag((current) => {
        if (current && current.target !== null) {
          suppressNextClick();
          const from = rows.findIndex((row) => row.id === current.taskId);
          const target = rows[current.target];
          if (target && target.id !== current.taskId) {
            latestProps.current.onRowReorder?.(current.taskId, target.id, current.target > from);
          }
        }
        return null;
      });
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp, { once: true });
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, [rowDrag?.taskId]);

  const clickRow = (taskId: string) => {
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    props.onTaskClick(taskId);
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (readOnly || !props.onDelete || !props.selectedTaskId) return;
    if (event.key !== "Delete" && event.key !== "Backspace") return;
    if ((event.target as HTMLElement).closest("input, textarea, [contenteditable]")) return;
    event.preventDefault();
    props.onDelete(props.selectedTaskId);
  };

  const todayX = dayX(today, range, perDay) + (viewMode === "day" ? perDay / 2 : 0);
  const bodyHeight = rows.length * G.rowHeight;
  const rowIndex = new Map(rows.map((row, index) => [row.id, index]));

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="gantt-chart" onKeyDown={onKeyDown}>
      <div className="flex items-center justify-end gap-1 border-b px-3 py-1.5">
        {compact ? <ListToggle open={listOpen} onToggle={() => setListOpen((open) => !open)} /> : null}
        {props.status}
        <ViewModeSwitch viewMode={viewMode} onChange={props.onViewModeChange} />
      </div>
      <div ref={setScroller} className="relative min-h-0 flex-1 overflow-auto" data-testid="gantt-scroller">
        <div className="flex" style={{ width: listWidth + width }}>
          <div className="sticky left-0 z-20 shrink-0" style={{ width: listWidth }}>
            <div
              ref={listRef}
              className={mergeClassNames(
                "border-r bg-background",
                compact && (listOpen ? "absolute left-0 top-0 shadow-lg" : "hidden"),
              )}
              style={{ width: compact ? "min(85vw, 20rem)" : G.listWidth }}
              role="list"
              aria-label={props.title}
              data-testid="gantt-list"
            >
              <div
                className="sticky top-0 z-10 flex items-end border-b bg-background px-3 pb-2 text-sm font-semibold"
                style={{ height: G.headerHeight }}
              >
                {props.title}
              </div>
              {rows.map((row, index) => (
                <ListRow
                  key={row.id}
                  row={row}
                  spanText={spanText(row)}
                  menuTrigger={menu.triggerProps(row.id)}
                  selected={isSelected(row.id)}
                  collapsed={props.collapsed.has(row.id)}
                  dropTarget={rowDrag?.target === index && rowDrag.taskId !== row.id}
                  readOnly={readOnly}
                  onClick={() => clickRow(row.id)}
                  onToggle={() => props.onToggleCollapse(row.id)}
                  onGrip={
                    !readOnly && props.onRowReorder
                      ? (event) => {
                          event.stopPropagation();
                          event.preventDefault();
                          setRowDrag({ taskId: row.id, startY: event.clientY, target: null });
                        }
                      : undefined
                  }
                  onAddSubtask={!readOnly && props.onAddSubtask ? () => props.onAddSubtask!(row.id) : undefined}
                  onArchive={!readOnly && props.onArchive ? () => props.onArchive!(row.id) : undefined}
                  onDelete={!readOnly && props.onDelete ? () => props.onDelete!(row.id) : undefined}
                />
              ))}
            </div>
          </div>
          <div className="relative shrink-0" style={{ width }} role="img" aria-label={t("gantt.timeline")}>
            <TimelineHeader tiers={tiers} labels={labels} />
            <div className="relative" style={{ height: bodyHeight }}>
              <TimelineGridLines cells={tiers.bottom} height={bodyHeight} />
              {rows.map((row, index) => (
                <div
                  key={row.id}
                  aria-hidden
                  className={mergeClassNames(
                    "absolute left-0 border-b border-border/60",
                    isSelected(row.id) && "bg-accent/50",
                  )}
                  style={{ top: index * G.rowHeight, height: G.rowHeight, width }}
                />
              ))}
              <TodayLine x={todayX} width={width} height={bodyHeight} />
              <DependencyArrows rows={rows} rowIndex={rowIndex} spanOf={spanOf} range={range} perDay={perDay} />
              {rows.map((row, index) => {
                const span = spanOf(row);
                const bar = barGeometry(span, range, perDay);
                const compact = bar.width <= 90;
                return (
                  <div
                    key={row.id}
                    data-testid="gantt-bar"
                    data-task-id={row.id}
                    data-start={span.start}
                    data-end={span.end}
                    className={mergeClassNames(
                      "absolute flex select-none items-center gap-1 overflow-visible rounded-md px-2 text-xs",
                      !readOnly && !row.hasChildren && "cursor-grab",
                      row.hasChildren && "font-semibold",
                      isSelected(row.id) && "ring-2 ring-primary",
                    )}
                    style={{
                      left: bar.left,
                      width: bar.width,
                      top: index * G.rowHeight + G.barTop,
                      height: G.barHeight,
                      background: barFill(row.color),
                      color: BAR_TEXT,
                      touchAction: "none",
                    }}
                    onPointerDown={(event) => startBarDrag(event, row)}
                    onPointerEnter={(event) => hovering.show(row.id, event)}
                    onPointerMove={(event) => hovering.show(row.id, event)}
                    onPointerLeave={hovering.hide}
                    onContextMenu={menu.triggerProps(row.id).onContextMenu}
                  >
                    {compact ? (
                      <>
                        {bar.width >= 32 ? <span>{row.progress}%</span> : null}
                        <span className="pointer-events-none absolute left-full ml-2 whitespace-nowrap">
                          {row.name} · {row.progress}%
                        </span>
                      </>
                    ) : (
                      <>
                        {row.taskNumber !== null ? <span className="opacity-70">#{row.taskNumber}</span> : null}
                        <span className="truncate">{row.name}</span>
                        {row.createGitBranch ? <GitBranch className="size-3 shrink-0" aria-hidden /> : null}
                      </>
                    )}
                  </div>
                );
              })}
            </div>
          </div>
        </div>
      </div>
      {hovering.hover && !drag ? (
        <HoverCard
          row={rows.find((row) => row.id === hovering.hover?.taskId)}
          at={hovering.hover}
          projectName={props.projectName}
          spanText={(row) => spanText(spanOf(row))}
        />
      ) : null}
      <NativeContextMenuHost menu={menu.menu} actions={menuActions} onClose={menu.close} />
    </div>
  );
}

/** What a bar tells under the pointer: name, project, dates, progress and the agents' time. */
function HoverCard(props: {
  row: ChartTask | undefined;
  at: Hover;
  projectName?: string;
  spanText(row: ChartTask): string;
}) {
  const { t } = useLocale();
  const { row } = props;
  if (!row) return null;
  return (
    <div
      role="tooltip"
      data-testid="gantt-hover-card"
      className="pointer-events-none fixed z-50 max-w-xs rounded-md border bg-popover px-3 py-2 text-xs text-popover-foreground shadow-md"
      style={{ left: props.at.x + 12, top: props.at.y + 12 }}
    >
      <p className="font-semibold">{row.name}</p>
      {props.projectName ? <p className="text-muted-foreground">{props.projectName}</p> : null}
      <p>{props.spanText(row)}</p>
      <p>{row.progress}%</p>
      <p>
        {t("gantt.agentTime")} {formatElapsed(row.agentRunMs)}
      </p>
    </div>
  );
}

/** The desktop context menu of a row or bar: open, collapse or expand, and the writes unless read-only. */
function rowMenuActions(
  row: ChartTask | undefined,
  props: GanttChartProps,
  t: (key: string) => string,
): ContextMenuAction[] {
  if (!row) return [];
  const actions: ContextMenuAction[] = [
    { id: "open", label: t("common.open"), onSelect: () => props.onTaskClick(row.id) },
  ];
  if (row.hasChildren) {
    const collapsed = props.collapsed.has(row.id);
    actions.push({
      id: "toggle",
      label: t(collapsed ? "gantt.expand" : "gantt.collapse"),
      onSelect: () => props.onToggleCollapse(row.id),
    });
  }
  if (props.readOnly) return actions;
  const { onAddSubtask, onArchive, onDelete } = props;
  if (onAddSubtask) actions.push({ id: "subtask", label: t("gantt.addSubtask"), onSelect: () => onAddSubtask(row.id) });
  if (onArchive) actions.push({ id: "archive", label: t("gantt.archiveTask"), onSelect: () => onArchive(row.id) });
  if (onDelete) actions.push({ id: "delete", label: t("gantt.deleteTask"), onSelect: () => onDelete(row.id) });
  return actions;
}

function ListRow(props: {
  row: ChartTask;
  spanText: string;
  menuTrigger: { onContextMenu(event: React.MouseEvent): void; onKeyDown(event: React.KeyboardEvent): void };
  selected: boolean;
  collapsed: boolean;
  dropTarget: boolean;
  readOnly: boolean;
  onClick(): void;
  onToggle(): void;
  onGrip?: (event: ReactPointerEvent) => void;
  onAddSubtask?: () => void;
  onArchive?: () => void;
  onDelete?: () => void;
}) {
  const { t } = useLocale();
  const { row } = props;
  const stop = (action: () => void) => (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <div
      role="listitem"
      tabIndex={0}
      data-gantt-row={row.id}
      data-testid="gantt-row"
      aria-selected={props.selected}
      title={`${row.name} · ${props.spanText}`}
      className={mergeClassNames(
        "group flex cursor-pointer items-center gap-1.5 border-b px-2 text-sm outline-none focus-visible:bg-accent",
        props.selected && "bg-accent",
        props.dropTarget && "border-b-2 border-b-primary",
      )}
      style={{ height: G.rowHeight }}
      onClick={props.onClick}
      onContextMenu={props.menuTrigger.onContextMenu}
      onKeyDown={(event) => {
        props.menuTrigger.onKeyDown(event);
        if (event.key === "Enter") props.onClick();
      }}
    >
      {props.onGrip ? (
        <span
          title={t("gantt.dragReorder")}
          className="cursor-grab text-muted-foreground opacity-0 group-hover:opacity-100"
          onPointerDown={props.onGrip}
          data-testid="gantt-row-grip"
        >
          <GripVertical className="size-3.5" aria-hidden />
        </span>
      ) : null}
      <span style={{ width: row.depth * G.indent }} className="shrink-0" />
      {row.hasChildren ? (
        <button
          type="button"
          title={t(props.collapsed ? "gantt.expand" : "gantt.collapse")}
          aria-label={t(props.collapsed ? "gantt.expand" : "gantt.collapse")}
          aria-expanded={!props.collapsed}
          className="shrink-0 text-muted-foreground"
          onClick={stop(props.onToggle)}
        >
          {props.collapsed ? (
            <ChevronRight className="size-3.5" aria-hidden />
          ) : (
            <ChevronDown className="size-3.5" aria-hidden />
          )}
        </button>
      ) : null}
      <span className="size-2.5 shrink-0 rounded-full" style={{ background: row.color }} aria-hidden />
      {row.taskNumber !== null ? <span className="text-xs text-muted-foreground">#{row.taskNumber}</span> : null}
      <span
        className={mergeClassNames("line-clamp-2 min-w-0 flex-1 leading-tight", row.hasChildren && "font-semibold")}
      >
        {row.name}
      </span>
      {props.readOnly ? null : (
        <span className="hidden shrink-0 gap-0.5 group-focus-within:flex group-hover:flex">
          {props.onAddSubtask ? (
            <RowButton label={t("gantt.addSubtask")} onClick={stop(props.onAddSubtask)}>
              <Plus className="size-3.5" />
            </RowButton>
          ) : null}
          {props.onArchive ? (
            <RowButton label={t("gantt.archiveTask")} onClick={stop(props.onArchive)}>
              <Archive className="size-3.5" />
            </RowButton>
          ) : null}
          {props.onDelete ? (
            <RowButton label={t("gantt.deleteTask")} onClick={stop(props.onDelete)}>
              <Trash2 className="size-3.5" />
            </RowButton>
          ) : null}
        </span>
      )}
    </div>
  );
}

function RowButton(props: { label: string; onClick(event: React.MouseEvent): void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      title={props.label}
      aria-label={props.label}
      className="rounded p-0.5 text-muted-foreground hover:bg-background hover:text-foreground"
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

function DependencyArrows(props: {
  rows: readonly ChartTask[];
  rowIndex: ReadonlyMap<string, number>;
  spanOf(row: ChartTask): { start: string; end: string };
  range: ReturnType<typeof timelineRange>;
  perDay: number;
}) {
  const byId = new Map(props.rows.map((row) => [row.id, row]));
  const paths: Array<{ key: string; d: string }> = [];
  for (const row of props.rows) {
    for (const dependency of row.dependencies) {
      const from = byId.get(dependency);
      if (!from) continue;
      const start = barGeometry(props.spanOf(from), props.range, props.perDay);
      const end = barGeometry(props.spanOf(row), props.range, props.perDay);
      const x1 = start.left + start.width;
      const y1 = props.rowIndex.get(from.id)! * G.rowHeight + G.rowHeight / 2;
      const x2 = end.left - 6;
      const y2 = props.rowIndex.get(row.id)! * G.rowHeight + G.rowHeight / 2;
      const offset = Math.max(Math.abs(x2 - x1) / 2, 24);
      paths.push({
        key: `${from.id}-${row.id}`,
        d: `M ${x1} ${y1} C ${x1 + offset} ${y1}, ${x2 - offset} ${y2}, ${x2} ${y2}`,
      });
    }
  }
  if (paths.length === 0) return null;
  return (
    <svg aria-hidden className="pointer-events-none absolute left-0 top-0 size-full overflow-visible">
      <defs>
        <marker id="gantt-arrow" viewBox="0 0 6 6" refX="5" refY="3" markerWidth="6" markerHeight="6" orient="auto">
          <path d="M0,0 L6,3 L0,6 z" fill="currentColor" />
        </marker>
      </defs>
      {paths.map((path) => (
        <path
          key={path.key}
          d={path.d}
          fill="none"
          stroke="currentColor"
          className="text-muted-foreground"
          strokeWidth={1.5}
          strokeDasharray="4 3"
          markerEnd="url(#gantt-arrow)"
        />
      ))}
    </svg>
  );
}
