import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import type { ColumnDefinition } from "@/features/tasks";

export interface BatchToolbarProps {
  count: number;
  busy: boolean;
  columns: ColumnDefinition[];
  onMove(column: string): void;
  onArchive(): void;
  onDelete(): void;
}

/** What can be done to the selected cards together. */
export function BatchToolbar(props: BatchToolbarProps) {
  const t = useTranslate();
  const status =
    props.count === 0
      ? t("kanban.clickToSelect")
      : props.count === 1
        ? t("kanban.selectedOne")
        : t("kanban.selectedMany", { count: props.count });
  return (
    <div
      role="toolbar"
      aria-label={t("kanban.batchAria")}
      className="flex flex-wrap items-center gap-2 rounded-lg border bg-card px-3 py-2 text-sm"
    >
      <span data-testid="batch-status">{status}</span>
      {props.count > 0 ? (
        <>
          <select
            aria-label={t("kanban.moveToStatus")}
            className="h-8 rounded-md border bg-card px-2 text-xs"
            disabled={props.busy}
            value=""
            onChange={(event) => event.target.value && props.onMove(event.target.value)}
          >
            <option value="">{t("kanban.moveTo")}</option>
            {props.columns.map((column) => (
              <option key={column.id} value={column.id}>
                {column.title}
              </option>
            ))}
          </select>
          <Button size="sm" variant="outline" disabled={props.busy} onClick={props.onArchive}>
            {t("tasks.archive")}
          </Button>
          <Button size="sm" variant="destructive" disabled={props.busy} onClick={props.onDelete}>
            {t("tasks.delete")}
          </Button>
        </>
      ) : null}
    </div>
  );
}
