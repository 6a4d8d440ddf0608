import { useEffect, useMemo, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { ChevronLeft, ChevronRight, Plus } from "lucide-react";
import { useAuth } from "@/features/auth";
import { loadAccountProjects, type BoardProject } from "@/features/board";
import { useMemberPermissions } from "@/features/team-admin";
import { isDoneColumn, localDay, useAccountColumns } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Skeleton } from "@/ui/kit/blocks";
import { Checkbox } from "@/ui/kit/fields";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { deleteEvent, loadEditorOptions, loadEvent, saveEvent, type EditorOptions } from "./calendarApi";
import {
  cellEntries,
  daysOf,
  draftOf,
  entriesOfDay,
  eventEntry,
  localDayOf,
  localMidnight,
  movedAnchor,
  newDraft,
  passesProject,
  taskEntry,
  viewRange,
  type CalendarEntry,
  type CalendarEvent,
  type CalendarView,
  type EventDraft,
} from "./calendarModel";
import { completeDueTask } from "./completeDueTask";
import { EventEditor } from "./EventEditor";
import { useCalendarData } from "./useCalendarData";

const VIEWS: { view: CalendarView; label: string }[] = [
  { view: "month", label: "calendar.month" },
  { view: "week", label: "calendar.week" },
  { view: "agenda", label: "calendar.agenda" },
];

/** The user's events and the due days of their tasks, by month, week or the next thirty days. */
export function CalendarPage() {
  const { t, locale } = useLocale();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const columns = useAccountColumns();
  const { canWriteTasks } = useMemberPermissions();
  const today = localDay();
  const [view, setView] = useState<CalendarView>("month");
  const [anchor, setAnchor] = useState(today);
  const [selected, setSelected] = useState(today);
  const [showEvents, setShowEvents] = useState(true);
  const [showTasks, setShowTasks] = useState(true);
  const [project, setProject] = useState("all");
  const [projects, setProjects] = useState<BoardProject[]>([]);
  const [options, setOptions] = useState<EditorOptions | null>(null);
  const [editing, setEditing] = useState<{ draft: EventDraft; event: CalendarEvent | null } | null>(null);
  const [completing, setCompleting] = useState<string | null>(null);
  const range = useMemo(() => viewRange(view, anchor), [view, anchor]);
  const { state, reload } = useCalendarData(accountId, userId, range);

  useEffect(() => {
    if (!accountId) return;
    let live = true;
    loadAccountProjects(accountId).then(
      (rows) => live && setProjects(rows),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [accountId]);

  // An event named in the address opens at once, the calendar moved to its day.
  const linkedEvent = params.get("event");
  useEffect(() => {
    if (!linkedEvent) return;
    loadEvent(linkedEvent).then(
      (event) => {
        const day = event.all_day ? event.start_date : event.start_at ? localDayOf(new Date(event.start_at)) : null;
        if (day) {
          setAnchor(day);
          setSelected(day);
        }
        openEditor(draftOf(event), event);
      },
      (failure: unknown) => toast.error(failure instanceof Error ? failure.message : String(failure)),
    );
  }, [linkedEvent]);

  const openEditor = (draft: EventDraft, event: CalendarEvent | null) => {
    setEditing({ draft, event });
    if (accountId && !options) loadEditorOptions(accountId).then(setOptions, () => undefined);
  };
  const closeEditor = () => {
    setEditing(null);
    if (params.has("event"))
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          next.delete("event");
          return next;
        },
        { replace: true },
      );
  };

  const entries = useMemo(() => {
    if (state.status !== "ready") return [];
    const list: CalendarEntry[] = [];
    if (showEvents)
      for (const event of state.events) {
        const entry = eventEntry(event);
        if (entry) list.push(entry);
      }
    if (showTasks)
      for (const task of state.tasks)
        if (!isDoneColumn(columns.agentMap, task.boardColumn ?? task.status)) list.push(taskEntry(task));
    return list.filter((entry) => passesProject(entry, project));
  }, [state, showEvents, showTasks, project, columns.agentMap]);

  const selectDay = (day: string) => {
    setSelected(day);
    if (day < range.start || day >= range.end) setAnchor(day);
  };

  const complete = async (entry: CalendarEntry) => {
    if (!entry.task || !accountId || !userId || completing) return;
    const owner = projects.find((candidate) => candidate.id === entry.task!.project_id);
    setCompleting(entry.task.id);
    try {
      await completeDueTask({
        accountId,
        userId,
        projectId: entry.task.project_id,
        taskId: entry.task.id,
        gitEnabled: owner?.git_enabled === true,
        conventionsEnabled: owner?.git_conventions_enabled === true,
        config: columns.agentMap,
      });
      void reload();
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message) || t("tasks.moveFailed"));
    } finally {
      setCompleting(null);
    }
  };

  const save = async (draft: EventDraft, record: Omit<CalendarEvent, "id" | "account_id" | "user_id">) => {
    if (!accountId || !userId) return;
    await saveEvent(accountId, userId, draft.id, record);
    closeEditor();
  };
  const remove = async (id: string) => {
    if (!accountId || !userId) return;
    await deleteEvent(accountId, userId, id);
    toast.success(t("calendar.deleteConfirmed"));
    closeEditor();
  };

  const title = new Intl.DateTimeFormat(locale, { month: "long", year: "numeric" }).format(localMidnight(anchor));
  const days = daysOf(range);
  const canComplete = canWriteTasks && !columns.loading && columns.agentMap.done !== null;

  return (
    <section className="flex flex-col gap-4" data-testid="calendar-page">
      <header className="flex flex-wrap items-center justify-between gap-2">
        <h1 className="text-2xl font-semibold tracking-tight">{t("calendar.heading")}</h1>
        <Button size="sm" onClick={() => openEditor(newDraft(selected), null)} data-testid="new-event">
          <Plus className="size-4" aria-hidden />
          {t("calendar.newEvent")}
        </Button>
      </header>
      <div className="flex flex-wrap items-center gap-2">
        <Button
          size="icon"
          variant="ghost"
          aria-label={t("calendar.previous")}
          onClick={() => setAnchor(movedAnchor(view, anchor, -1))}
        >
          <ChevronLeft className="size-4" />
        </Button>
        <Button size="sm" variant="outline" onClick={() => (setAnchor(today), setSelected(today))}>
          {t("common.today")}
        </Button>
        <Button
          size="icon"
          variant="ghost"
          aria-label={t("calendar.next")}
          onClick={() => setAnchor(movedAnchor(view, anchor, 1))}
        >
          <ChevronRight className="size-4" />
        </Button>
        <span className="min-w-40 text-sm font-medium capitalize" data-testid="calendar-title">
          {title}
        </span>
        <div role="group" aria-label={t("calendar.view")} className="flex gap-1">
          {VIEWS.map((choice) => (
            <Button
              key={choice.view}
              size="sm"
              variant={view === choice.view ? "secondary" : "ghost"}
              aria-pressed={view === choice.view}
              onClick={() => setView(choice.view)}
            >
              {t(choice.label)}
            </Button>
          ))}
        </div>
        <label className="flex items-center gap-1 text-xs">
          <Checkbox checked={showEvents} onCheckedChange={(value) => setShowEvents(value === true)} />
          {t("calendar.events")}
        </label>
        <label className="flex items-center gap-1 text-xs">
          <Checkbox checked={showTasks} onCheckedChange={(value) => setShowTasks(value === true)} />
          {t("calendar.taskDeadlines")}
        </label>
        <OptionSelect
          className="h-8 w-48"
          aria-label={t("calendar.project")}
          value={project}
          onValueChange={setProject}
          options={[
            { value: "all", label: t("calendar.allProjects") },
            { value: "none", label: t("calendar.noProject") },
            ...projects.map((entry) => ({ value: entry.id, label: entry.name })),
          ]}
        />
      </div>
      {state.status === "loading" ? <Skeleton className="h-96" /> : null}
      {state.status === "failed" ? (
        <Alert variant="destructive">
          <AlertDescription className="flex items-center justify-between gap-2">
            {state.message}
            <Button size="sm" variant="outline" onClick={() => void reload()}>
              {t("calendar.retry")}
            </Button>
          </AlertDescription>
        </Alert>
      ) : null}
      {state.status === "ready" ? (
        <div className="grid gap-4 lg:grid-cols-[1fr_20rem]">
          {view === "agenda" ? (
            <Agenda days={days} entries={entries} locale={locale} onOpen={(entry) => openEntry(entry)} />
          ) : (
            <DayGrid
              days={days}
              entries={entries}
              view={view}
              anchor={anchor}
              today={today}
              selected={selected}
              locale={locale}
              onSelect={selectDay}
              onOpen={(entry) => openEntry(entry)}
            />
          )}
          <DayPanel
            day={selected}
            today={today}
            entries={entriesOfDay(entries, selected)}
            locale={locale}
            canComplete={canComplete}
            noDoneColumn={!columns.loading && columns.agentMap.done === null}
            completing={completing}
            onComplete={(entry) => void complete(entry)}
            onOpen={(entry) => openEntry(entry)}
            onAdd={() => openEditor(newDraft(selected), null)}
          />
        </div>
      ) : null}
      <EventEditor
        draft={editing?.draft ?? null}
        event={editing?.event ?? null}
        userId={userId}
        options={options}
        onSave={save}
        onDelete={remove}
        onClose={closeEditor}
      />
    </section>
  );

  function openEntry(entry: CalendarEntry) {
    if (entry.event) openEditor(draftOf(entry.event), entry.event);
    else if (entry.task) navigate(`/projects/${entry.task.project_id}?task=${entry.task.id}`);
  }
}

function timeOf(date: Date, locale: string) {
  return new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit" }).format(date);
}

function DayGrid(props: {
  days: string[];
  entries: CalendarEntry[];
  view: CalendarView;
  anchor: string;
  today: string;
  selected: string;
  locale: string;
  onSelect(day: string): void;
  onOpen(entry: CalendarEntry): void;
}) {
  const { t } = useLocale();
  const weekday = new Intl.DateTimeFormat(props.locale, { weekday: "short" });
  const month = props.anchor.slice(0, 7);
  return (
    <div className="grid grid-cols-7 overflow-hidden rounded-xl border border-border" data-testid="calendar-grid">
      {props.days.slice(0, 7).map((day) => (
        <div key={`head-${day}`} className="border-b bg-muted/40 px-2 py-1 text-xs font-medium capitalize">
          {weekday.format(localMidnight(day))}
        </div>
      ))}
      {props.days.map((day) => {
        const all = entriesOfDay(props.entries, day);
        const { shown, more } = props.view === "month" ? cellEntries(all) : { shown: all, more: 0 };
        return (
          <div
            key={day}
            role="button"
            tabIndex={0}
            data-testid="calendar-day"
            data-day={day}
            onClick={() => props.onSelect(day)}
            onKeyDown={(event) => event.key === "Enter" && props.onSelect(day)}
            className={mergeClassNames(
              "flex cursor-pointer flex-col gap-1 border-b border-r p-1 text-xs",
              props.view === "month" ? "min-h-24" : "min-h-64",
              props.view === "month" && !day.startsWith(month) && "text-muted-foreground/60",
              day === props.selected && "bg-primary/5 ring-1 ring-inset ring-primary",
            )}
          >
            <div className="flex items-center justify-between">
              <span
                className={mergeClassNames(
                  "grid size-6 place-items-center rounded-full",
                  day === props.today && "bg-primary text-primary-foreground",
                )}
              >
                {Number(day.slice(8))}
              </span>
              {all.length ? <span className="rounded-full bg-muted px-1.5 text-[10px]">{all.length}</span> : null}
            </div>
            {shown.map((entry) => (
              <button
                key={entry.id}
                type="button"
                data-testid="calendar-entry"
                onClick={(event) => (event.stopPropagation(), props.onOpen(entry))}
                className={mergeClassNames(
                  "truncate rounded px-1 text-left",
                  entry.kind === "task" ? "bg-amber-100 text-amber-900" : "bg-primary/10 text-primary",
                )}
              >
                {entry.allDay ? "" : `${timeOf(entry.start, props.locale)} `}
                {entry.title}
              </button>
            ))}
            {more === 1 ? <span className="text-muted-foreground">{t("calendar.moreEntry")}</span> : null}
            {more > 1 ? (
              <span className="text-muted-foreground">{t("calendar.moreEntries", { count: more })}</span>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}

function Agenda(props: {
  days: string[];
  entries: CalendarEntry[];
  locale: string;
  onOpen(entry: CalendarEntry): void;
}) {
  const { t } = useLocale();
  const date = new Intl.DateTimeFormat(props.locale, {
    weekday: "long",
    day: "numeric",
    month: "long",
    year: "numeric",
  });
  const filled = props.days
    .map((day) => ({ day, entries: entriesOfDay(props.entries, day) }))
    .filter((entry) => entry.entries.length);
  if (filled.length === 0) return <p className="text-sm text-muted-foreground">{t("calendar.empty")}</p>;
  return (
    <div className="flex flex-col gap-3" data-testid="calendar-agenda">
      {filled.map(({ day, entries }) => (
        <div key={day}>
          <h3 className="mb-1 text-sm font-semibold capitalize">{date.format(localMidnight(day))}</h3>
          {entries.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="flex w-full gap-3 rounded-lg px-2 py-1 text-left text-sm hover:bg-muted/50"
              onClick={() => props.onOpen(entry)}
            >
              <span className="w-20 shrink-0 text-xs text-muted-foreground">
                {entry.kind === "task"
                  ? t("calendar.deadline")
                  : entry.allDay
                    ? t("calendar.allDay")
                    : timeOf(entry.start, props.locale)}
              </span>
              <span className="flex-1 truncate">{entry.title}</span>
              <span className="text-xs text-muted-foreground">{entry.subtitle}</span>
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}

function DayPanel(props: {
  day: string;
  today: string;
  entries: CalendarEntry[];
  locale: string;
  canComplete: boolean;
  noDoneColumn: boolean;
  completing: string | null;
  onComplete(entry: CalendarEntry): void;
  onOpen(entry: CalendarEntry): void;
  onAdd(): void;
}) {
  const { t } = useLocale();
  const events = props.entries.filter((entry) => entry.kind === "event");
  const tasks = props.entries.filter((entry) => entry.kind === "task");
  const date = new Intl.DateTimeFormat(props.locale, { weekday: "long", day: "numeric", month: "long" });
  const span = (entry: CalendarEntry) => {
    if (entry.allDay) return t("calendar.allDay");
    const sameDay = localDayOf(entry.start) === localDayOf(entry.end);
    const format = sameDay
      ? (value: Date) => timeOf(value, props.locale)
      : (value: Date) =>
          new Intl.DateTimeFormat(props.locale, {
            day: "numeric",
            month: "short",
            hour: "2-digit",
            minute: "2-digit",
          }).format(value);
    return `${format(entry.start)} – ${format(entry.end)}`;
  };
  return (
    <aside className="flex flex-col gap-3 rounded-xl border border-border bg-card p-3" data-testid="calendar-day-panel">
      <div>
        <div className="text-xs text-muted-foreground">
          {t(props.day === props.today ? "common.today" : "calendar.selectedDay")}
        </div>
        <div className="font-semibold capitalize">{date.format(localMidnight(props.day))}</div>
        <div className="text-xs text-muted-foreground">
          {t("calendar.daySummary", { events: events.length, tasks: tasks.length })}
        </div>
      </div>
      <div>
        <h3 className="mb-1 text-xs font-semibold uppercase text-muted-foreground">{t("calendar.appointments")}</h3>
        {events.map((entry) => (
          <button
            key={entry.id}
            type="button"
            className="w-full rounded-lg px-2 py-1 text-left text-sm hover:bg-muted/50"
            onClick={() => props.onOpen(entry)}
            data-testid="day-event"
          >
            <div className="font-medium">{entry.title}</div>
            <div className="text-xs text-muted-foreground">
              {span(entry)}
              {entry.subtitle ? ` · ${entry.subtitle}` : ""}
              {entry.event?.participant_ids.length
                ? ` · ${t("calendar.participantCount", { count: entry.event.participant_ids.length })}`
                : ""}
            </div>
          </button>
        ))}
      </div>
      <div>
        <h3 className="mb-1 text-xs font-semibold uppercase text-muted-foreground">{t("calendar.toComplete")}</h3>
        {props.noDoneColumn ? <p className="text-xs text-muted-foreground">{t("calendar.configureDone")}</p> : null}
        {tasks.map((entry) => (
          <div key={entry.id} className="flex items-center gap-2 px-2 py-1 text-sm" data-testid="day-task">
            <Checkbox
              aria-label={t("calendar.markDone")}
              disabled={!props.canComplete || props.completing !== null}
              checked={props.completing === entry.task?.id}
              onCheckedChange={() => props.onComplete(entry)}
            />
            <button
              type="button"
              className="flex-1 truncate text-left hover:underline"
              onClick={() => props.onOpen(entry)}
            >
              {entry.title}
            </button>
            {props.day < props.today ? <span className="text-xs text-red-600">{t("calendar.overdue")}</span> : null}
          </div>
        ))}
      </div>
      <Button size="sm" variant="outline" onClick={props.onAdd}>
        <Plus className="size-4" aria-hidden />
        {t("calendar.addToDay")}
      </Button>
    </aside>
  );
}
