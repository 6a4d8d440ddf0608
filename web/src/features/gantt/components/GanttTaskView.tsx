import type { ReactNode } from "react";
import { Loader2, Plus, Redo2, Undo2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { SaveStatus } from "../hooks/useGanttWrites";
import { GanttChart, type GanttChartProps } from "./GanttChart";

export interface GanttTaskViewProps {
  chart: GanttChartProps;
  loading: boolean;
  saveStatus: SaveStatus;
  readOnly: boolean;
  canUndo: boolean;
  canRedo: boolean;
  onUndo(): void;
  onRedo(): void;
  onNewActivity(): void;
  headerTitle?: ReactNode;
  headerActions?: ReactNode;
  hideHeader?: boolean;
}

const STATUS_TEXT: Record<Exclude<SaveStatus, null>, string> = {
  saving: "tasks.savingDots",
  saved: "common.saved",
  error: "tasks.saveErrorShort",
};

function SaveState({ status, className, testId }: { status: SaveStatus; className?: string; testId?: string }) {
  const t = useTranslate();
  if (!status) return null;
  return (
    <span
      data-testid={testId}
      data-status={status}
      className={mergeClassNames(
        "text-xs",
        status === "error" ? "text-destructive" : "text-muted-foreground",
        className,
      )}
    >
      {t(STATUS_TEXT[status])}
    </span>
  );
}

/** The Gantt view's body: its header with the save state, undo, redo and new activity, then the chart. */
export function GanttTaskView(props: GanttTaskViewProps) {
  const t = useTranslate();
  const { readOnly } = props;
  const rows = props.chart.rows;
  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="gantt-view">
      {props.hideHeader ? null : (
        <header className="flex flex-wrap items-center gap-2 border-b px-4 py-2">
          <div className="flex min-w-0 items-center gap-2">
            {props.headerTitle}
            <SaveState status={props.saveStatus} className="md:hidden" />
          </div>
          <div className="ml-auto flex items-center gap-1">
            <SaveState status={props.saveStatus} className="max-md:hidden" testId="gantt-save-status" />
            {props.headerActions}
            <div role="toolbar" aria-label={t("gantt.history")} className="flex">
              <Button
                size="icon"
                variant="ghost"
                aria-label={t("gantt.undo")}
                title={t("gantt.undoTitle")}
                disabled={readOnly || !props.canUndo}
                onClick={props.onUndo}
              >
                <Undo2 className="size-4" />
              </Button>
              <Button
                size="icon"
                variant="ghost"
                aria-label={t("gantt.redo")}
                title={t("gantt.redoTitle")}
                disabled={readOnly || !props.canRedo}
                onClick={props.onRedo}
              >
                <Redo2 className="size-4" />
              </Button>
            </div>
            {readOnly ? null : (
              <Button size="sm" onClick={props.onNewActivity}>
                <Plus aria-hidden /> {t("tasks.newActivity")}
              </Button>
            )}
          </div>
        </header>
      )}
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
          <GanttChart {...props.chart} readOnly={readOnly} />
        )}
      </div>
    </div>
  );
}
