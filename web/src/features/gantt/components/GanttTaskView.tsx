import type { ReactNode } from "react";
import { Loader2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { SaveStatus } from "../hooks/useGanttWrites";
import { GanttChart, type GanttChartProps } from "./GanttChart";

export interface GanttTaskViewProps {
  chart: GanttChartProps;
  loading: boolean;
  saveStatus: SaveStatus;
  readOnly: boolean;
  /** Shown above the chart, such as the batch actions of a multi-selection. */
  toolbar?: ReactNode;
}

const STATUS_TEXT: Record<Exclude<SaveStatus, null>, string> = {
  saving: "tasks.savingDots",
  saved: "common.saved",
  error: "tasks.saveErrorShort",
};

function SaveState({ status }: { status: SaveStatus }) {
  const t = useTranslate();
  if (!status) return null;
  return (
    <span
      role="status"
      data-testid="gantt-save-status"
      data-status={status}
      className={mergeClassNames("text-xs", status === "error" ? "text-destructive" : "text-muted-foreground")}
    >
      {t(STATUS_TEXT[status])}
    </span>
  );
}

/**
 * The Gantt view's body inside the project page, whose header holds the
 * tools (history, new activity, chat, menu): the chart, with the state of
 * the last date change in its toolbar.
 */
export function GanttTaskView(props: GanttTaskViewProps) {
  const t = useTranslate();
  const { readOnly } = props;
  const rows = props.chart.rows;
  return (
    <div className="flex h-full min-h-0 flex-col gap-2" data-testid="gantt-view">
      {props.toolbar}
      <div className="min-h-0 flex-1">
        {props.loading && rows.length === 0 ? (
          <div className="flex h-full items-center justify-center" role="status">
            <Loader2 className="size-5 animate-spin text-muted-foreground" aria-hidden />
            <span className="sr-only">{t("gantt.loading")}</span>
          </div>
        ) : rows.length === 0 ? (
          <p className="m-6 rounded-lg border border-dashed p-6 text-center text-sm text-muted-foreground">
            {t(readOnly ? "gantt.emptyProject" : "gantt.empty")}
          </p>
        ) : (
          <GanttChart {...props.chart} readOnly={readOnly} status={<SaveState status={props.saveStatus} />} />
        )}
      </div>
    </div>
  );
}
