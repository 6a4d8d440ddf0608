import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { GripVertical } from "lucide-react";
import { useLocale } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { useMediaQuery } from "@/ui/useMediaQuery";
import { movedOrder, phaseArrowPath, type PortfolioBar, type PortfolioRow } from "../model/portfolio";
import {
  barFill,
  barGeometry,
  dayX,
  fittedRange,
  GANTT_GEOMETRY as G,
  initialScroll,
  pixelsPerDay,
  tierCells,
  type GanttViewMode,
} from "../model/timeline";
import type { PortfolioDetail } from "../settings";
import {
  cellLabels,
  formatter,
  ListToggle,
  TimelineGridLines,
  TimelineHeader,
  TodayLine,
  ToolbarToggle,
  useWidth,
  ViewModeSwitch,
} from "./TimelineParts";

export const PORTFOLIO_GEOMETRY = { rowHeight: 52, barTop: 12 } as const;
const P = PORTFOLIO_GEOMETRY;
const BAR_TEXT = "#3a4257";
const HOVER_CLOSE_MS = 120;

export interface PortfolioGanttChartProps {
  rows: readonly PortfolioRow[];
  today: string;
  viewMode: GanttViewMode;
  onViewModeChange(mode: GanttViewMode): void;
  detail: PortfolioDetail;
  onDetailChange(detail: PortfolioDetail): void;
  /** The title of a column key, for the hover card's phases. */
  columnTitle(status: string): string;
  renderAvatars(row: PortfolioRow): React.ReactNode;
  onOpenProject(projectId: string): void;
  onOpenTask(projectId: string, taskId: string): void;
  /** Offered when the page lets the user reorder the projects. */
  onReorder?(orderedIds: string[]): void;
}

interface Hover {
  bar: PortfolioBar;
  row: PortfolioRow;
  x: number;
  y: number;
}

/** The account's projects on one calendar: a summary bar per project, or its top-level tasks as phases. */
export function PortfolioGanttChart(props: PortfolioGanttChartProps) {
  const { t, locale } = useLocale();
  const { rows, today, viewMode, detail } = props;
  const compact = useMediaQuery("(max-width: 767px)");
  const [listOpen, setListOpen] = useState(false);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const [hover, setHover] = useState<Hover | null>(null);
  const closeTimer = useRef<number | undefined>(undefined);
  const [rowDrag, setRowDrag] = useState<{ id: string; startY: number; target: number | null } | null>(null);
  const listRef = useRef<HTMLDivElement | null>(null);
  const scrolledOnce = useRef(false);
  const listWidth = compact ? 0 : G.listWidth;

  useEffect(() => {
    if (!compact) setListOpen(false);
  }, [compact]);

  const barsOf = (row: PortfolioRow) => (detail === "summary" ? [row.summary] : row.phases);
  const spans = useMemo(
    () => rows.flatMap((row) => (detail === "summary" ? [row.summary] : row.phases)),
    [rows, detail],
  );
  const range = useMemo(() => fittedRange(spans, viewMode, today), [spans, viewMode, today]);
  const available = Math.max(useWidth(scroller) - listWidth, 0);
  const perDay = pixelsPerDay(viewMode, range.totalDays, available);
  const width = Math.max(range.totalDays * perDay, available);
  const tiers = useMemo(
    () => tierCells(viewMode, range, perDay, width, today),
    [viewMode, range, perDay, width, today],
  );
  const labels = useMemo(() => cellLabels(viewMode, locale), [viewMode, locale]);
  const dayText = useMemo(() => formatter(locale, { day: "numeric", month: "short", year: "numeric" }), [locale]);
  const spanText = (bar: { start: string; end: string }) =>
    `${dayText.format(new Date(`${bar.start}T00:00:00Z`))} → ${dayText.format(new Date(`${bar.end}T00:00:00Z`))}`;

  useEffect(() => {
    if (!scroller || scrolledOnce.current || available === 0) return;
    scrolledOnce.current = true;
    scroller.scrollLeft = initialScroll(spans, range, perDay, today);
  }, [scroller, available, spans, range, perDay, today]);

  const latest = useRef({ rows, onReorder: props.onReorder });
  latest.current = { rows, onReorder: props.onReorder };
  useEffect(() => {
    if (!rowDrag) return;
    const onMove = (event: PointerEvent) =>
      setRowDrag((current) => {
        if (!current) return current;
        if (current.target === null && Math.abs(event.clientY - current.startY) <= G.dragThreshold) return current;
        const top = listRef.current?.getBoundingClientRect().top ?? 0;
        const index = Math.floor((event.clientY - top + (scroller?.scrollTop ?? 0) - G.headerHeight) / P.rowHeight);
        return { ...current, target: Math.min(Math.max(index, 0), Math.max(latest.current.rows.length - 1, 0)) };
      });
    const onUp = () =>
      setRowDrag((current) => {
        const ids = latest.current.rows.map((row) => row.project.id);
        const target = current?.target !== null && current ? ids[current.target] : undefined;
        if (current && target && target !== current.id) latest.current.onReorder?.(movedOrder(ids, current.id, target));
        return null;
      });
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp, { once: true });
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
    };
  }, [rowDrag?.id]);

  const showHover = (bar: PortfolioBar, row: PortfolioRow, event: ReactPointerEvent) => {
    window.clearTimeout(closeTimer.current);
    setHover({ bar, row, x: event.clientX, y: event.clientY });
  };
  const hideHover = () => {
    window.clearTimeout(closeTimer.current);
    closeTimer.current = window.setTimeout(() => setHover(null), HOVER_CLOSE_MS);
  };
  useEffect(() => () => window.clearTimeout(closeTimer.current), []);

  const bodyHeight = rows.length * P.rowHeight;
  const todayX = dayX(today, range, perDay) + (viewMode === "day" ? perDay / 2 : 0);

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="portfolio-gantt">
      <div className="flex items-center justify-end gap-3 border-b px-3 py-1.5">
        {compact ? <ListToggle open={listOpen} onToggle={() => setListOpen((open) => !open)} /> : null}
        <div role="group" aria-label={t("gantt.detailLevel")} className="flex gap-1">
          <ToolbarToggle
            pressed={detail === "summary"}
            label={t("gantt.summary")}
            onClick={() => props.onDetailChange("summary")}
          />
          <ToolbarToggle
            pressed={detail === "phases"}
            label={t("gantt.phases")}
            onClick={() => props.onDetailChange("phases")}
          />
        </div>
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
              aria-label={t("gantt.portfolioTitle")}
            >
              <div
                className="sticky top-0 z-10 flex items-end border-b bg-background px-3 pb-2 text-sm font-semibold"
                style={{ height: G.headerHeight }}
              >
                {t("gantt.portfolioTitle")}
              </div>
              {rows.map((row, index) => (
                <div
                  key={row.project.id}
                  role="listitem"
                  data-testid="portfolio-row"
                  data-project-id={row.project.id}
                  className={mergeClassNames(
                    "group flex cursor-pointer items-center gap-2 border-b px-2 text-sm hover:bg-accent/50",
                    rowDrag?.target === index && rowDrag.id !== row.project.id && "bg-primary/10",
                  )}
                  style={{ height: P.rowHeight }}
                  onClick={() => props.onOpenProject(row.project.id)}
                >
                  {props.onReorder ? (
                    <span
                      className="cursor-grab opacity-0 group-hover:opacity-100"
                      title={t("gantt.dragReorder")}
                      onClick={(event) => event.stopPropagation()}
                      onPointerDown={(event) => {
                        event.preventDefault();
                        event.stopPropagation();
                        setRowDrag({ id: row.project.id, startY: event.clientY, target: null });
                      }}
                    >
                      <GripVertical className="size-4 text-muted-foreground" aria-hidden />
                    </span>
                  ) : null}
                  <span className="size-2.5 shrink-0 rounded-full" style={{ backgroundColor: row.color }} />
                  <span className="flex-1 truncate font-medium">{row.project.name}</span>
                  {props.renderAvatars(row)}
                </div>
              ))}
            </div>
          </div>
          <div className="relative shrink-0" style={{ width }} role="img" aria-label={t("gantt.timeline")}>
            <TimelineHeader tiers={tiers} labels={labels} />
            <div className="relative" style={{ height: bodyHeight }}>
              <TimelineGridLines cells={tiers.bottom} height={bodyHeight} />
              {rows.map((row, index) => (
                <div
                  key={row.project.id}
                  aria-hidden
                  className="absolute left-0 border-b border-border/60"
                  style={{ top: index * P.rowHeight, height: P.rowHeight, width }}
                />
              ))}
              <TodayLine x={todayX} width={width} height={bodyHeight} />
              {detail === "phases" ? <PhaseArrows rows={rows} range={range} perDay={perDay} width={width} /> : null}
              {rows.flatMap((row, index) =>
                barsOf(row).map((bar) => {
                  const geometry = barGeometry(bar, range, perDay);
                  const tight = bar.summary && geometry.width <= 56;
                  return (
                    <div
                      key={bar.id}
                      data-testid={bar.summary ? "portfolio-summary-bar" : "portfolio-phase-bar"}
                      data-project-id={row.project.id}
                      data-task-id={bar.summary ? undefined : bar.id}
                      data-start={bar.start}
                      data-end={bar.end}
                      className="absolute flex cursor-pointer select-none items-center gap-1 overflow-hidden rounded-md px-2 text-xs"
                      style={{
                        left: geometry.left,
                        width: geometry.width,
                        top: index * P.rowHeight + P.barTop,
                        height: G.barHeight,
                        background: barFill(bar.color),
                        color: BAR_TEXT,
                      }}
                      onClick={() =>
                        bar.summary ? props.onOpenProject(row.project.id) : props.onOpenTask(row.project.id, bar.id)
                      }
                      onPointerEnter={(event) => showHover(bar, row, event)}
                      onPointerMove={(event) => showHover(bar, row, event)}
                      onPointerLeave={hideHover}
                    >
                      {bar.summary ? (
                        <span
                          aria-hidden
                          className="absolute inset-y-0 left-0"
                          style={{ width: `${bar.progress}%`, background: bar.color, opacity: 0.28 }}
                        />
                      ) : null}
                      <span className="relative truncate">
                        {tight ? `${bar.progress}%` : `${bar.name} · ${bar.progress}%`}
                      </span>
                    </div>
                  );
                }),
              )}
            </div>
          </div>
        </div>
      </div>
      {hover ? (
        <div
          role="tooltip"
          data-testid="gantt-hover-card"
          className="pointer-events-none fixed z-50 max-w-xs rounded-md border bg-popover px-3 py-2 text-xs text-popover-foreground shadow-md"
          style={{ left: hover.x + 12, top: hover.y + 12 }}
        >
          <p className="font-semibold">{hover.bar.summary ? hover.row.project.name : hover.bar.name}</p>
          {hover.bar.summary ? null : <p className="text-muted-foreground">{hover.row.project.name}</p>}
          <p>{spanText(hover.bar)}</p>
          <p>{hover.bar.progress}%</p>
          {hover.bar.summary ? (
            <ul className="mt-1 flex flex-col gap-0.5">
              {hover.row.phases.map((phase) => (
                <li
                  key={phase.id}
                  className={mergeClassNames(phase.id === hover.row.currentPhaseId && "font-semibold text-primary")}
                >
                  {phase.name} · {spanText(phase)} · {phase.progress}% · {props.columnTitle(phase.status)}
                </li>
              ))}
            </ul>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

/** Dependencies between phases of the same project, inside its row. */
function PhaseArrows(props: {
  rows: readonly PortfolioRow[];
  range: ReturnType<typeof fittedRange>;
  perDay: number;
  width: number;
}) {
  const paths: { key: string; d: string }[] = [];
  props.rows.forEach((row, index) => {
    const byId = new Map(row.phases.map((phase) => [phase.id, phase]));
    const y = index * P.rowHeight + P.barTop + G.barHeight / 2;
    for (const phase of row.phases) {
      for (const dependency of phase.dependencies) {
        const before = byId.get(dependency);
        if (!before) continue;
        const from = barGeometry(before, props.range, props.perDay);
        const to = barGeometry(phase, props.range, props.perDay);
        paths.push({
          key: `${before.id}-${phase.id}`,
          d: phaseArrowPath({ x: from.left + from.width, y }, { x: to.left, y }, index * P.rowHeight),
        });
      }
    }
  });
  if (paths.length === 0) return null;
  return (
    <svg
      aria-hidden
      className="pointer-events-none absolute left-0 top-0"
      width={props.width}
      height={props.rows.length * P.rowHeight}
    >
      {paths.map((path) => (
        <path key={path.key} d={path.d} fill="none" stroke="#64748b" strokeWidth={1.5} strokeDasharray="4 3" />
      ))}
    </svg>
  );
}
