// The calendar both Gantt charts draw: the two header tiers, the grid lines and the today line.
import { useLayoutEffect, useState, type ReactNode } from "react";
import { List } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { dateForLabel } from "../model/days";
import { GANTT_GEOMETRY as G, GANTT_VIEW_MODES, type GanttViewMode, type TierCell } from "../model/timeline";

export function useWidth(element: HTMLElement | null): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    if (!element) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return width;
}

export function formatter(locale: string, options: Intl.DateTimeFormatOptions) {
  return new Intl.DateTimeFormat(locale, { ...options, timeZone: "UTC" });
}

export function capitalised(text: string): string {
  return text.charAt(0).toLocaleUpperCase() + text.slice(1);
}

export interface CellLabels {
  top(cell: TierCell): string;
  bottom(cell: TierCell): string;
}

export function cellLabels(mode: GanttViewMode, locale: string): CellLabels {
  const monthYear = formatter(locale, { month: "long", year: "numeric" });
  const day = formatter(locale, { day: "numeric" });
  const weekday = formatter(locale, { weekday: "short" });
  const dayMonth = formatter(locale, { day: "numeric", month: "short" });
  const month = formatter(locale, { month: "short" });
  const year = formatter(locale, { year: "numeric" });
  return {
    top: (cell) => (mode === "month" ? year : monthYear).format(dateForLabel(cell.day)),
    bottom: (cell) => {
      const date = dateForLabel(cell.day);
      if (mode === "day") return `${day.format(date)} ${weekday.format(date)}`;
      if (mode === "week") return dayMonth.format(date);
      return capitalised(month.format(date));
    },
  };
}

export function TimelineHeader({
  tiers,
  labels,
}: {
  tiers: { top: TierCell[]; bottom: TierCell[] };
  labels: CellLabels;
}) {
  return (
    <div className="sticky top-0 z-10 border-b bg-background" style={{ height: G.headerHeight }}>
      <div className="relative" style={{ height: G.topTierHeight }}>
        {tiers.top.map((cell) => (
          <div
            key={cell.key}
            className="absolute truncate border-l px-1 text-xs font-medium"
            style={{ left: cell.left, width: cell.width, height: G.topTierHeight, lineHeight: "26px" }}
          >
            {capitalised(labels.top(cell))}
          </div>
        ))}
      </div>
      <div className="relative" style={{ height: G.bottomTierHeight }}>
        {tiers.bottom.map((cell) => (
          <div
            key={cell.key}
            className={mergeClassNames(
              "absolute truncate border-l border-t px-1 text-[11px] text-muted-foreground",
              cell.weekend && "bg-muted/60",
              cell.today && "font-semibold text-foreground",
            )}
            style={{ left: cell.left, width: cell.width, height: G.bottomTierHeight, lineHeight: "38px" }}
          >
            {labels.bottom(cell)}
          </div>
        ))}
      </div>
    </div>
  );
}

/** A vertical line at every bottom-tier cell, weekend cells shaded. */
export function TimelineGridLines({ cells, height }: { cells: readonly TierCell[]; height: number }) {
  return (
    <>
      {cells.map((cell) => (
        <div
          key={cell.key}
          aria-hidden
          className={mergeClassNames("absolute top-0 border-l border-border/60", cell.weekend && "bg-muted/40")}
          style={{ left: cell.left, width: cell.width, height }}
        />
      ))}
    </>
  );
}

/** The dashed line at today, drawn only inside the timeline. */
export function TodayLine({ x, width, height }: { x: number; width: number; height: number }) {
  if (x < 0 || x > width) return null;
  return (
    <div
      aria-hidden
      data-testid="gantt-today"
      className="absolute top-0 border-l-2 border-dashed border-primary/70"
      style={{ left: x, height }}
    />
  );
}

/** A pressed-or-not toolbar button of the charts' floating toolbar. */
export function ToolbarToggle(props: {
  pressed: boolean;
  label: string;
  onClick(): void;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-pressed={props.pressed}
      className={mergeClassNames(
        "rounded-md px-2 py-0.5 text-xs",
        props.pressed ? "bg-secondary font-medium" : "text-muted-foreground hover:bg-accent",
        props.className,
      )}
      onClick={props.onClick}
    >
      {props.children ?? props.label}
    </button>
  );
}

const VIEW_LABELS: Record<GanttViewMode, string> = { day: "gantt.days", week: "gantt.weeks", month: "gantt.months" };

/** The scale switch: days, weeks or months. */
export function ViewModeSwitch({
  viewMode,
  onChange,
}: {
  viewMode: GanttViewMode;
  onChange(mode: GanttViewMode): void;
}) {
  const t = useTranslate();
  return (
    <div role="group" aria-label={t("gantt.viewMode")} className="flex gap-1">
      {GANTT_VIEW_MODES.map((mode) => (
        <ToolbarToggle
          key={mode}
          pressed={mode === viewMode}
          label={t(VIEW_LABELS[mode])}
          onClick={() => onChange(mode)}
        />
      ))}
    </div>
  );
}

/** On a narrow window the task list opens over the timeline from this button. */
export function ListToggle({ open, onToggle }: { open: boolean; onToggle(): void }) {
  const t = useTranslate();
  return (
    <ToolbarToggle
      pressed={open}
      label={t("gantt.list")}
      onClick={onToggle}
      className="mr-auto inline-flex items-center gap-1"
    >
      <List className="size-3.5" aria-hidden /> {t("gantt.list")}
    </ToolbarToggle>
  );
}
