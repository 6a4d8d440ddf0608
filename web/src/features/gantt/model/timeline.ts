// The project chart's scale and geometry: the range of days shown, where a
// day lands, how wide a bar is, and the dates a drag gives.
import {
  addDays,
  daysBetween,
  earlierDay,
  endOfMonth,
  endOfWeek,
  isWeekend,
  laterDay,
  startOfMonth,
  startOfWeek,
} from "./days";

export type GanttViewMode = "day" | "week" | "month";

export const GANTT_VIEW_MODES: readonly GanttViewMode[] = ["day", "week", "month"];

export const GANTT_SCALES: Record<GanttViewMode, { pixelsPerDay: number; daysBefore: number; daysAfter: number }> = {
  day: { pixelsPerDay: 44, daysBefore: 5, daysAfter: 14 },
  week: { pixelsPerDay: 16, daysBefore: 14, daysAfter: 35 },
  month: { pixelsPerDay: 5, daysBefore: 30, daysAfter: 90 },
};

export const GANTT_GEOMETRY = {
  rowHeight: 44,
  barHeight: 28,
  barTop: 8,
  topTierHeight: 26,
  bottomTierHeight: 38,
  headerHeight: 64,
  listWidth: 320,
  indent: 18,
  /** Pointer travel before a press counts as a drag. */
  dragThreshold: 4,
  /** The bar's edges that resize instead of moving. */
  resizeEdge: 10,
} as const;

export interface TimelineRange {
  start: string;
  end: string;
  totalDays: number;
}

/** The days shown: today and every task's span, padded by the mode's days and snapped to its cells. */
export function timelineRange(
  spans: ReadonlyArray<{ start: string; end: string }>,
  mode: GanttViewMode,
  today: string,
): TimelineRange {
  let earliest = today;
  let latest = today;
  for (const span of spans) {
    earliest = earlierDay(earliest, span.start);
    latest = laterDay(latest, span.end);
  }
  const scale = GANTT_SCALES[mode];
  let start = addDays(earliest, -scale.daysBefore);
  let end = addDays(latest, scale.daysAfter);
  if (mode === "week") {
    start = startOfWeek(start);
    end = endOfWeek(end);
  } else if (mode === "month") {
    start = startOfMonth(start);
    end = endOfMonth(end);
  }
  if (mode !== "month" && spans.length > 0) end = earlierDay(end, endOfMonth(latest));
  return { start, end, totalDays: daysBetween(start, end) + 1 };
}

/** The mode's pixels per day, raised so that the days fill the available width. */
export function pixelsPerDay(mode: GanttViewMode, totalDays: number, availableWidth: number): number {
  const base = GANTT_SCALES[mode].pixelsPerDay;
  return totalDays > 0 ? Math.max(base, availableWidth / totalDays) : base;
}

export function dayX(day: string, range: TimelineRange, perDay: number): number {
  return daysBetween(range.start, day) * perDay;
}

/** A bar from its start day through its end day; never narrower than three quarters of a day. */
export function barGeometry(
  span: { start: string; end: string },
  range: TimelineRange,
  perDay: number,
): { left: number; width: number } {
  const days = daysBetween(span.start, span.end) + 1;
  return { left: dayX(span.start, range, perDay), width: Math.max(days * perDay, 0.75 * perDay) };
}

export type DragKind = "move" | "start" | "end";

/** Whole days for a horizontal pointer travel. */
export function dayDelta(travel: number, perDay: number): number {
  return Math.round(travel / perDay) || 0;
}

/** Where a press on a bar starts: its left or right edge resizes, the rest moves it. */
export function dragKindAt(offsetX: number, width: number): DragKind {
  if (offsetX <= GANTT_GEOMETRY.resizeEdge) return "start";
  if (offsetX >= width - GANTT_GEOMETRY.resizeEdge) return "end";
  return "move";
}

/** The dates a drag gives: a move shifts both, a resize moves one edge but never past the other. */
export function draggedDates(
  kind: DragKind,
  span: { start: string; end: string },
  delta: number,
): { start: string; end: string } {
  if (kind === "move") return { start: addDays(span.start, delta), end: addDays(span.end, delta) };
  if (kind === "start") return { start: earlierDay(addDays(span.start, delta), span.end), end: span.end };
  return { start: span.start, end: laterDay(addDays(span.end, delta), span.start) };
}

export interface TierCell {
  key: string;
  left: number;
  width: number;
  /** The cell's first day. */
  day: string;
  weekend: boolean;
  today: boolean;
}

/** Cells of consecutive days, each starting where `next` says the previous one ends. */
function cellsOf(
  range: TimelineRange,
  perDay: number,
  width: number,
  today: string,
  cellEnd: (day: string) => string,
  marksDays: boolean,
): TierCell[] {
  const cells: TierCell[] = [];
  for (let day = range.start; day <= range.end;) {
    const last = earlierDay(cellEnd(day), range.end);
    const left = Math.max(dayX(day, range, perDay), 0);
    const right = Math.min(dayX(last, range, perDay) + perDay, width);
    if (right > left) {
      cells.push({
        key: day,
        left,
        width: right - left,
        day,
        weekend: marksDays && isWeekend(day),
        today: marksDays && day === today,
      });
    }
    day = addDays(last, 1);
  }
  return cells;
}

/** The header's two tiers of cells for the mode (bottom: days, weeks or months; top: months or years). */
export function tierCells(
  mode: GanttViewMode,
  range: TimelineRange,
  perDay: number,
  width: number,
  today: string,
): { top: TierCell[]; bottom: TierCell[] } {
  const endOfYear = (day: string) => day.slice(0, 4) + "-12-31";
  if (mode === "day") {
    return {
      top: cellsOf(range, perDay, width, today, endOfMonth, false),
      bottom: cellsOf(range, perDay, width, today, (day) => day, true),
    };
  }
  if (mode === "week") {
    return {
      top: cellsOf(range, perDay, width, today, endOfMonth, false),
      bottom: cellsOf(range, perDay, width, today, endOfWeek, false),
    };
  }
  return {
    top: cellsOf(range, perDay, width, today, endOfYear, false),
    bottom: cellsOf(range, perDay, width, today, endOfMonth, false),
  };
}

/** Where the chart first scrolls to: two days before the earlier of the first task and today. */
export function initialScroll(
  spans: ReadonlyArray<{ start: string }>,
  range: TimelineRange,
  perDay: number,
  today: string,
): number {
  const earliest = spans.reduce((min, span) => earlierDay(min, span.start), today);
  return Math.max(dayX(earliest, range, perDay) - 2 * perDay, 0);
}

/** The bar's fill: the task colour mixed 70 % towards white. */
export function barFill(color: string): string {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (!match) return "#e5e7eb";
  const mix = (hex: string) =>
    Math.round(parseInt(hex, 16) * 0.3 + 255 * 0.7)
      .toString(16)
      .padStart(2, "0");
  return `#${mix(match[1])}${mix(match[2])}${mix(match[3])}`;
}

/** The target row of a row drag, clamped to the rows. */
export function reorderTargetRow(pointerY: number, listTop: number, scrollTop: number, rowCount: number): number {
  const row = Math.floor((pointerY - listTop + scrollTop - GANTT_GEOMETRY.headerHeight) / GANTT_GEOMETRY.rowHeight);
  return Math.min(Math.max(row, 0), Math.max(rowCount - 1, 0));
}

/** The portfolio's days: fitted to the tasks and today, with no padding, snapped to whole weeks or months. */
export function fittedRange(
  spans: ReadonlyArray<{ start: string; end: string }>,
  mode: GanttViewMode,
  today: string,
): TimelineRange {
  let start = today;
  let end = today;
  for (const span of spans) {
    start = earlierDay(start, span.start);
    end = laterDay(end, span.end);
  }
  const latest = end;
  if (mode === "week") {
    start = startOfWeek(start);
    end = endOfWeek(end);
  } else if (mode === "month") {
    start = startOfMonth(start);
    end = endOfMonth(end);
  }
  if (mode !== "month" && spans.length > 0) end = earlierDay(end, endOfMonth(latest));
  if (end < start) end = start;
  return { start, end, totalDays: daysBetween(start, end) + 1 };
}
