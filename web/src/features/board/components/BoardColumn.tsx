import { memo, useMemo, type CSSProperties, type MouseEvent, type ReactNode } from "react";
import { ChevronDown, ChevronRight, FolderKanban, Info, Pin, PinOff, Plus } from "lucide-react";
import { useLocale, useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { normalizeColumnKey, type ColumnDefinition } from "@/features/tasks";
import type { KanbanTask } from "../model/boardTasks";
import type { UpdatePeriod } from "../model/cardFacts";
import { columnRows, type FamilyPlace, type FamilyTask } from "../model/columnRows";
import { BOARD_COLUMN_WIDTH, type FrozenPlacement } from "../model/frozenColumns";
import { ColumnCards } from "./ColumnCards";

/** What a column's controls do, one object for every column of a board. */
export interface ColumnHandlers {
  onHeaderMenu(column: string, event: MouseEvent<HTMLElement>): void;
  onToggleFrozen(column: string): void;
  onToggleAll(ids: string[]): void;
  /** The footer's "Aggiungi": the new task dialog for the column. */
  onCreate(column: string): void;
  onToggleFamily(parentId: string): void;
}

export interface BoardColumnProps {
  def: ColumnDefinition;
  cards: KanbanTask[];
  today: string;
  frozen: FrozenPlacement | null;
  placeholderAt: number | null;
  placeholderHeight: number;
  canWrite: boolean;
  canCreate: boolean;
  multiSelect: boolean;
  selectedIds: readonly string[];
  overdueOnly: boolean;
  /** Every task of the board by id, for the parents of cards. */
  catalog: ReadonlyMap<string, FamilyTask>;
  collapsed: ReadonlySet<string>;
  /** Column titles by key, for the parents' context rows. */
  columnTitles: ReadonlyMap<string, string>;
  handlers: ColumnHandlers;
  renderCard(task: KanbanTask, index: number, nested: boolean): ReactNode;
}

function periodHeading(period: UpdatePeriod, t: (key: string) => string, locale: string): string {
  const format = new Intl.RelativeTimeFormat(locale, { numeric: "always" });
  switch (period.kind) {
    case "today":
      return t("kanban.periodToday");
    case "yesterday":
      return t("kanban.periodYesterday");
    case "unknown":
      return t("kanban.periodUnknown");
    case "days":
      return format.format(-period.count, "day");
    case "weeks":
      return period.count === 1 ? t("kanban.periodOneWeek") : format.format(-period.count, "week");
    case "months":
      return period.count === 1 ? t("kanban.periodOneMonth") : format.format(-period.count, "month");
    case "years":
      return period.count === 1 ? t("kanban.periodOneYear") : format.format(-period.count, "year");
  }
}

function stickyStyle(frozen: FrozenPlacement | null): CSSProperties {
  if (!frozen) return {};
  return { position: "sticky", [frozen.side]: frozen.offset, zIndex: 2 };
}

/** One column: its header, its cards grouped by the period of their last update, and its footer. */
export const BoardColumn = memo(function BoardColumn(props: BoardColumnProps) {
  const t = useTranslate();
  const { locale } = useLocale();
  const { def, cards, handlers } = props;
  const { today, placeholderAt, catalog, collapsed } = props;
  const rows = useMemo(
    () => columnRows(cards, { today, placeholderAt, catalog, collapsed }),
    [cards, today, placeholderAt, catalog, collapsed],
  );
  const ids = useMemo(() => cards.map((card) => card.id), [cards]);
  const allSelected = props.multiSelect && ids.length > 0 && ids.every((id) => props.selectedIds.includes(id));
  return (
    <section
      data-board-column={def.id}
      data-card-count={cards.length}
      data-testid={`board-column-${def.id}`}
      aria-label={def.title}
      className="flex max-h-full shrink-0 flex-col rounded-xl border"
      style={{
        width: BOARD_COLUMN_WIDTH,
        background: `color-mix(in srgb, ${def.color} 5%, var(--color-background))`,
        borderColor: `color-mix(in srgb, ${def.color} 18%, var(--color-border))`,
        ...stickyStyle(props.frozen),
      }}
    >
      <header
        className="flex items-center gap-2 px-3 py-2"
        onContextMenu={(event) => handlers.onHeaderMenu(def.id, event)}
      >
        <span className="size-2.5 shrink-0 rounded-full" style={{ background: def.color }} aria-hidden />
        <h3 className="truncate text-sm font-semibold">{def.title}</h3>
        {def.description ? (
          <span title={def.description} aria-label={t("kanban.columnDescription")}>
            <Info className="size-3.5 text-muted-foreground" />
          </span>
        ) : null}
        <span className="ml-auto text-xs text-muted-foreground" data-testid="column-count">
          {cards.length}
        </span>
        {props.multiSelect && ids.length > 0 ? (
          <button type="button" className="text-xs underline" onClick={() => handlers.onToggleAll(ids)}>
            {allSelected ? t("kanban.deselectAll") : t("kanban.selectAll")}
          </button>
        ) : null}
        <button
          type="button"
          className="text-muted-foreground hover:text-foreground"
          aria-label={t(props.frozen ? "kanban.unfreezeColumn" : "kanban.freezeColumn", { name: def.title })}
          aria-pressed={props.frozen !== null}
          onClick={() => handlers.onToggleFrozen(def.id)}
        >
          {props.frozen ? <PinOff className="size-3.5" /> : <Pin className="size-3.5" />}
        </button>
      </header>
      {cards.length === 0 && props.placeholderAt === null ? (
        <EmptyColumn canWrite={props.canWrite} overdueOnly={props.overdueOnly} />
      ) : (
        <ColumnCards rows={rows.length}>
          {(index) => {
            const row = rows[index];
            if (row.kind === "heading")
              return (
                <h4 key={row.key} className="pt-1 text-[11px] font-semibold uppercase text-muted-foreground">
                  {periodHeading(row.period, t, locale)}
                </h4>
              );
            if (row.kind === "placeholder")
              return (
                <div
                  key={row.key}
                  data-drop-placeholder
                  className="shrink-0 rounded-lg border-2 border-dashed border-primary/50"
                  style={{ height: props.placeholderHeight }}
                />
              );
            return (
              <FamilyRow key={row.key} row={row} onToggle={handlers.onToggleFamily}>
                {row.kind === "context" ? (
                  <ParentContext task={row.task} depth={row.depth} columnTitles={props.columnTitles} />
                ) : (
                  props.renderCard(row.task, row.index, row.depth > 0)
                )}
              </FamilyRow>
            );
          }}
        </ColumnCards>
      )}
      {props.canWrite && props.canCreate ? (
        <Button variant="ghost" size="sm" className="m-2 justify-start" onClick={() => handlers.onCreate(def.id)}>
          <Plus /> {t("common.add")}
        </Button>
      ) : null}
    </section>
  );
});

const FAMILY_INDENT = 14;

/** A row of a family: indented by its depth, with the fold toggle when it heads children. */
function FamilyRow({
  row,
  onToggle,
  children,
}: {
  row: FamilyPlace & { task: FamilyTask };
  onToggle(parentId: string): void;
  children: ReactNode;
}) {
  const t = useTranslate();
  return (
    <div className="flex items-start gap-1" style={{ paddingLeft: row.depth * FAMILY_INDENT }}>
      {row.childCount > 0 ? (
        <button
          type="button"
          className="mt-2 flex shrink-0 items-center text-xs text-muted-foreground hover:text-foreground"
          aria-expanded={!row.collapsed}
          aria-label={t(row.collapsed ? "kanban.expandFamily" : "kanban.collapseFamily", { name: row.task.name })}
          onClick={() => onToggle(row.task.id)}
        >
          {row.collapsed ? <ChevronRight className="size-3.5" /> : <ChevronDown className="size-3.5" />}
          {row.collapsed ? <span data-testid="family-hidden-count">{row.childCount}</span> : null}
        </button>
      ) : null}
      <div className="min-w-0 flex-1">{children}</div>
    </div>
  );
}

/** A parent that is not a card of this column: its name and where it stands. */
function ParentContext({
  task,
  depth,
  columnTitles,
}: {
  task: FamilyTask;
  depth: number;
  columnTitles: ReadonlyMap<string, string>;
}) {
  const t = useTranslate();
  const column = columnTitles.get(normalizeColumnKey(task.status));
  return (
    <div
      tabIndex={0}
      data-family-context={task.id}
      className="flex min-w-0 items-center gap-1.5 rounded-md border border-dashed px-2 py-1.5 text-xs text-muted-foreground"
    >
      {depth === 0 ? <FolderKanban className="size-3.5 shrink-0" aria-hidden /> : null}
      <span className="shrink-0">
        {column ? t("kanban.parentContext", { column }) : t("kanban.parentContextPlain")}
      </span>
      <span className="truncate font-medium text-foreground">{task.name}</span>
    </div>
  );
}

function EmptyColumn({ canWrite, overdueOnly }: { canWrite: boolean; overdueOnly: boolean }) {
  const t = useTranslate();
  return (
    <div className="m-2 rounded-lg border border-dashed p-4 text-center text-xs text-muted-foreground">
      <p className="font-medium">{overdueOnly ? t("kanban.noOverdue") : t("kanban.emptyColumnTitle")}</p>
      <p className="mt-1">
        {overdueOnly
          ? t("kanban.noOverdueHint")
          : canWrite
            ? t("kanban.emptyColumnHint")
            : t("kanban.emptyColumnReadOnlyHint")}
      </p>
    </div>
  );
}
