import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link } from "react-router";
import { ExternalLink } from "lucide-react";
import { useAuth } from "@/features/auth";
import { filterTaskList, useTaskFiltersParam, type FilterableTask } from "@/features/board";
import {
  columnTitle,
  isDoneColumn,
  loadTags,
  localDay,
  normalizeColumnKey,
  TASKS_CHANGED_EVENT,
  useAccountColumns,
} from "@/features/tasks";
import { isDesktopApp } from "@/platform/shell/desktop";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, AlertTitle, Skeleton } from "@/ui/kit/blocks";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { ProgressBar, shortDay, StatusBadge } from "../shared/TaskListParts";
import { loadAccountAgentTasks, loadAssignedTasks } from "./myTasksApi";
import { MyTasksFilterBar } from "./MyTasksFilterBar";
import { dueCounts, dueStateOf, mergeAgentWork, sortMyTasks, type AssignedTask, type DueFilter } from "./myTasksModel";

type LoadState = { status: "loading" } | { status: "failed" } | { status: "ready"; tasks: AssignedTask[] };

function useMyTasks(accountId: string | null, runColumn: string | null, columnsLoaded: boolean) {
  const [state, setState] = useState<LoadState>({ status: "loading" });
  const generation = useRef(0);
  const desktop = isDesktopApp();
  const reload = useCallback(async () => {
    if (!accountId || (desktop && !columnsLoaded)) return;
    if (typeof navigator !== "undefined" && navigator.onLine === false) return;
    const mine = ++generation.current;
    try {
      const assigned = await loadAssignedTasks(accountId);
      const tasks = desktop ? mergeAgentWork(assigned, await loadAccountAgentTasks(accountId, runColumn)) : assigned;
      if (mine === generation.current) setState({ status: "ready", tasks });
    } catch {
      if (mine === generation.current) setState({ status: "failed" });
    }
  }, [accountId, runColumn, columnsLoaded, desktop]);
  useEffect(() => {
    void reload();
    const onChange = () => void reload();
    window.addEventListener(TASKS_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(TASKS_CHANGED_EVENT, onChange);
  }, [reload]);
  return { state, reload };
}

function filterable(task: AssignedTask, userId: string | null): FilterableTask & { task: AssignedTask } {
  return {
    task,
    id: task.id,
    name: task.name,
    taskNumber: task.task_number,
    description: task.description,
    projectId: task.project_id,
    projectName: task.project_name,
    status: task.status,
    updatedAt: task.updated_at,
    startDate: task.start_date,
    endDate: task.end_date,
    // Every listed task is the user's own, or agent work the user follows.
    assigneeIds: userId ? [userId] : [],
    tagIds: task.tag_ids,
    searchPath: task.hierarchy,
  };
}

const DUE_CARDS: { due: DueFilter; label: string }[] = [
  { due: "all", label: "tasks.allDue" },
  { due: "overdue", label: "tasks.overdue" },
  { due: "today", label: "common.today" },
  { due: "upcoming", label: "tasks.upcoming" },
];

/** The open tasks of the account that concern the user, by due state, with the task filters in the address. */
export function MyTasksPage() {
  const { t, locale } = useLocale();
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const columns = useAccountColumns();
  const { state, reload } = useMyTasks(accountId, columns.agentMap.run, !columns.loading);
  const [filters, setFilters] = useTaskFiltersParam();
  const [due, setDue] = useState<DueFilter>("all");
  const [tags, setTags] = useState<{ value: string; label: string }[]>([]);
  const today = localDay();

  useEffect(() => {
    if (!accountId) return;
    let live = true;
    loadTags(accountId)
      .then((rows) => live && setTags(rows.map((tag) => ({ value: tag.id, label: tag.name }))))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [accountId]);

  const tasks = state.status === "ready" ? state.tasks : [];
  const isDone = useCallback(
    (task: AssignedTask) => isDoneColumn(columns.agentMap, task.boardColumn ?? task.status),
    [columns.agentMap],
  );
  const filtered = useMemo(
    () =>
      filterTaskList(
        tasks.map((task) => filterable(task, userId)),
        filters,
        today,
      ).map((entry) => entry.task),
    [tasks, filters, today, userId],
  );
  const states = useMemo(
    () => new Map(filtered.map((task) => [task.id, dueStateOf(task, isDone(task), today)])),
    [filtered, isDone, today],
  );
  const counts = dueCounts([...states.values()]);
  const shown = useMemo(
    () => sortMyTasks(due === "all" ? filtered : filtered.filter((task) => states.get(task.id) === due), isDone),
    [filtered, states, due, isDone],
  );
  const projectOptions = useMemo(() => {
    const names = new Map(tasks.map((task) => [task.project_id, task.project_name]));
    return [...names].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label, "it"));
  }, [tasks]);
  const statusOptions = columns.defs.map((definition) => ({ value: definition.id, label: definition.title }));

  return (
    <section className="flex flex-col gap-4" data-testid="my-tasks-page">
      <header>
        <h1 className="text-2xl font-semibold tracking-tight">{t("nav.myTasks")}</h1>
        <p className="text-sm text-muted-foreground">
          {t(isDesktopApp() ? "tasks.myTasksSubtitleDesktop" : "tasks.myTasksSubtitle")}
        </p>
      </header>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        {DUE_CARDS.map((card) => (
          <button
            key={card.due}
            type="button"
            aria-pressed={due === card.due}
            data-testid={`due-card-${card.due}`}
            onClick={() => setDue(card.due)}
            className={mergeClassNames(
              "rounded-xl border p-3 text-left transition-colors",
              due === card.due ? "border-primary bg-primary/5" : "border-border bg-card hover:bg-muted/40",
            )}
          >
            <div className="text-xs text-muted-foreground">{t(card.label)}</div>
            <div className="text-2xl font-semibold tabular-nums">{counts[card.due]}</div>
          </button>
        ))}
      </div>
      <MyTasksFilterBar
        filters={filters}
        onChange={setFilters}
        due={due}
        onDueChange={setDue}
        userId={userId}
        projectOptions={projectOptions}
        tagOptions={tags}
        statusOptions={statusOptions}
      />
      {state.status === "loading" ? <Skeleton className="h-40" /> : null}
      {state.status === "failed" ? (
        <Alert variant="destructive">
          <AlertTitle>{t("tasks.loadFailed")}</AlertTitle>
          <AlertDescription className="flex items-center justify-between gap-2">
            {t("tasks.loadFailedBody")}
            <Button size="sm" variant="outline" onClick={() => void reload()}>
              {t("common.retry")}
            </Button>
          </AlertDescription>
        </Alert>
      ) : null}
      {state.status === "ready" ? (
        <>
          <p className="text-xs text-muted-foreground" data-testid="my-tasks-count">
            {t("tasks.resultsCount", { count: shown.length })}
          </p>
          {shown.length === 0 ? <p className="text-sm text-muted-foreground">{t("tasks.emptyFiltered")}</p> : null}
          <div className="grid gap-2">
            {shown.map((task) => (
              <MyTaskCard
                key={task.id}
                task={task}
                due={states.get(task.id) ?? null}
                locale={locale}
                statusTitle={columnTitle(task.boardColumn ?? task.status, columns.defs)}
              />
            ))}
          </div>
        </>
      ) : null}
    </section>
  );
}

function MyTaskCard(props: {
  task: AssignedTask;
  due: ReturnType<typeof dueStateOf>;
  locale: string;
  statusTitle: ReturnType<typeof columnTitle>;
}) {
  const { t } = useLocale();
  const { task, due, locale } = props;
  const path = [task.project_name, ...task.hierarchy].join(" / ");
  const link = `/projects/${task.project_id}?task=${task.id}`;
  return (
    <article
      data-testid="my-task"
      data-task-id={task.id}
      data-due={due ?? "none"}
      className={mergeClassNames(
        "flex flex-col gap-2 rounded-xl border border-l-4 border-border bg-card p-3",
        due === "overdue" ? "border-l-red-500" : due === "today" ? "border-l-primary" : "border-l-border",
      )}
    >
      <div className="text-xs text-muted-foreground">{path}</div>
      <div className="flex items-start justify-between gap-2">
        <Link to={link} className="text-sm font-medium hover:underline">
          <span className="text-muted-foreground">#{task.task_number} </span>
          {task.name}
        </Link>
        <StatusBadge status={normalizeColumnKey(task.boardColumn ?? task.status)} />
      </div>
      {task.description ? <p className="line-clamp-2 text-xs text-muted-foreground">{task.description}</p> : null}
      <div className="flex flex-wrap items-center gap-3 text-xs">
        <span title={`${shortDay(task.start_date, locale)} – ${shortDay(task.end_date, locale)}`}>
          {shortDay(task.end_date, locale)}
        </span>
        {due === "overdue" ? <span className="font-medium text-red-600">{t("tasks.overdue")}</span> : null}
        {due === "today" ? <span className="font-medium text-primary">{t("common.today")}</span> : null}
        <div className="min-w-32 flex-1">
          <ProgressBar value={task.progress} />
        </div>
        <Button asChild size="sm" variant="ghost">
          <Link to={link} aria-label={t("common.open")}>
            <ExternalLink className="size-3.5" aria-hidden />
            {t("common.open")}
          </Link>
        </Button>
      </div>
    </article>
  );
}
