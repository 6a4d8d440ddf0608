import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link } from "react-router";
import { ChevronDown, ChevronRight, LayoutGrid, List, RotateCcw } from "lucide-react";
import { useAuth } from "@/features/auth";
import { useMemberPermissions } from "@/features/team-admin";
import { toast } from "@/features/toasts";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Skeleton } from "@/ui/kit/blocks";
import { Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { Input } from "@/ui/kit/fields";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { PeopleAvatars, ProgressBar, shortDay, StatusBadge } from "../shared/TaskListParts";
import { loadArchivedTasks, restoreArchivedTask } from "./archiveApi";
import {
  archivePaging,
  filterArchived,
  groupArchived,
  pageOfTasks,
  sortArchived,
  type ArchivedTask,
  type ArchiveFilters,
} from "./archiveModel";

type Layout = "grid" | "list";
type LoadState = { status: "loading" } | { status: "failed" } | { status: "ready"; tasks: ArchivedTask[] };

function useArchivedTasks(accountId: string | null, userId: string | null) {
  const [state, setState] = useState<LoadState>({ status: "loading" });
  const generation = useRef(0);
  const reload = useCallback(async () => {
    if (!accountId || !userId) return;
    const mine = ++generation.current;
    setState((current) => (current.status === "ready" ? current : { status: "loading" }));
    try {
      const tasks = await loadArchivedTasks(accountId);
      if (mine === generation.current) setState({ status: "ready", tasks });
    } catch {
      if (mine === generation.current) setState({ status: "failed" });
    }
  }, [accountId, userId]);
  useEffect(() => {
    void reload();
  }, [reload]);
  const removeTask = (taskId: string) =>
    setState((current) =>
      current.status === "ready" ? { status: "ready", tasks: current.tasks.filter((t) => t.id !== taskId) } : current,
    );
  return { state, reload, removeTask };
}

/** The archived tasks of every project of the account, by archive day and project, with restore. */
export function ArchivePage() {
  const { t, locale } = useLocale();
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const { canWriteTasks } = useMemberPermissions();
  const { state, reload, removeTask } = useArchivedTasks(accountId, user?.id ?? null);
  const [filters, setFilters] = useState<ArchiveFilters>({ projectId: "all", search: "" });
  const [askedPage, setAskedPage] = useState(1);
  const [layout, setLayout] = useState<Layout>("grid");
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [detail, setDetail] = useState<ArchivedTask | null>(null);
  const [restoring, setRestoring] = useState<string | null>(null);

  const all = useMemo(() => (state.status === "ready" ? sortArchived(state.tasks) : []), [state]);
  const filtered = useMemo(() => filterArchived(all, filters), [all, filters]);
  const { page, totalPages } = archivePaging(filtered.length, askedPage);
  const groups = useMemo(() => groupArchived(pageOfTasks(filtered, page)), [filtered, page]);
  const projectOptions = useMemo(() => {
    const names = new Map(all.map((task) => [task.project_id, task.project_name]));
    return [
      { value: "all", label: t("archive.allProjects") },
      ...[...names].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label, "it")),
    ];
  }, [all, t]);

  const changeFilters = (next: Partial<ArchiveFilters>) => {
    setFilters((current) => ({ ...current, ...next }));
    setAskedPage(1);
  };
  const toggle = (key: string) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  const restore = async (task: ArchivedTask) => {
    if (!accountId || restoring) return;
    setRestoring(task.id);
    try {
      await restoreArchivedTask(accountId, task);
      removeTask(task.id);
      setDetail((open) => (open?.id === task.id ? null : open));
      toast.success(t("archive.restored", { name: task.name }));
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message) || t("archive.restoreFailed"));
    } finally {
      setRestoring(null);
    }
  };

  return (
    <section className="flex flex-col gap-4" data-testid="archive-page">
      <header>
        <h1 className="text-2xl font-semibold tracking-tight">{t("nav.archive")}</h1>
        <p className="text-sm text-muted-foreground">{t("archive.subtitle")}</p>
      </header>
      <div className="flex flex-wrap items-center gap-2">
        <Input
          className="max-w-xs"
          placeholder={t("archive.searchPlaceholder")}
          aria-label={t("archive.searchPlaceholder")}
          value={filters.search}
          onChange={(event) => changeFilters({ search: event.target.value })}
        />
        <OptionSelect
          className="w-56"
          aria-label={t("archive.projectFilter")}
          value={filters.projectId}
          onValueChange={(projectId) => changeFilters({ projectId })}
          options={projectOptions}
        />
        <div className="ml-auto flex items-center gap-1" role="group" aria-label={t("archive.layout")}>
          {(["grid", "list"] as const).map((choice) => (
            <Button
              key={choice}
              size="icon"
              variant={layout === choice ? "secondary" : "ghost"}
              aria-pressed={layout === choice}
              aria-label={t(choice === "grid" ? "archive.layoutGrid" : "archive.layoutList")}
              onClick={() => setLayout(choice)}
            >
              {choice === "grid" ? <LayoutGrid className="size-4" /> : <List className="size-4" />}
            </Button>
          ))}
        </div>
      </div>
      {state.status === "loading" ? <Skeleton className="h-40" /> : null}
      {state.status === "failed" ? (
        <Alert variant="destructive">
          <AlertDescription className="flex items-center justify-between gap-2">
            <span>
              {t("archive.loadFailed")} {t("common.retryLater")}
            </span>
            <Button size="sm" variant="outline" onClick={() => void reload()}>
              {t("common.retry")}
            </Button>
          </AlertDescription>
        </Alert>
      ) : null}
      {state.status === "ready" && all.length === 0 ? (
        <p className="text-sm text-muted-foreground" data-testid="archive-empty">
          {t("archive.empty")}
        </p>
      ) : null}
      {state.status === "ready" && all.length > 0 && filtered.length === 0 ? (
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          {t("tasks.emptyFiltered")}
          <Button size="sm" variant="outline" onClick={() => changeFilters({ projectId: "all", search: "" })}>
            {t("archive.resetFilters")}
          </Button>
        </div>
      ) : null}
      {filtered.length > 0 ? (
        <>
          <div className="flex flex-wrap justify-between gap-2 text-xs text-muted-foreground">
            <span data-testid="archive-count">{t("tasks.resultsCount", { count: filtered.length })}</span>
            <span>{t("archive.orderHint")}</span>
          </div>
          {groups.map((group) => (
            <div key={group.dateKey} className="flex flex-col gap-2" data-testid="archive-day">
              <SectionToggle
                open={!collapsed.has(group.dateKey)}
                onToggle={() => toggle(group.dateKey)}
                label={group.dateLabel}
                count={group.projects.reduce((sum, section) => sum + section.tasks.length, 0)}
                className="text-base font-semibold"
              />
              {collapsed.has(group.dateKey)
                ? null
                : group.projects.map((section) => {
                    const key = `${group.dateKey}:${section.projectId}`;
                    return (
                      <div key={key} className="ml-4 flex flex-col gap-2" data-testid="archive-project-section">
                        <SectionToggle
                          open={!collapsed.has(key)}
                          onToggle={() => toggle(key)}
                          label={section.projectName}
                          count={section.tasks.length}
                          className="text-sm font-medium"
                        />
                        {collapsed.has(key) ? null : (
                          <div
                            className={mergeClassNames(
                              "grid gap-2",
                              layout === "grid" ? "sm:grid-cols-2 xl:grid-cols-3" : "grid-cols-1",
                            )}
                          >
                            {section.tasks.map((task) => (
                              <ArchivedCard
                                key={task.id}
                                task={task}
                                compact={layout === "list"}
                                locale={locale}
                                canRestore={canWriteTasks}
                                restoring={restoring === task.id}
                                onOpen={() => setDetail(task)}
                                onRestore={() => void restore(task)}
                              />
                            ))}
                          </div>
                        )}
                      </div>
                    );
                  })}
            </div>
          ))}
          {totalPages > 1 ? (
            <nav className="flex items-center justify-center gap-3" aria-label={t("archive.pages")}>
              <Button size="sm" variant="outline" disabled={page <= 1} onClick={() => setAskedPage(page - 1)}>
                {t("archive.previous")}
              </Button>
              <span className="text-sm" data-testid="archive-page-of">
                {t("common.pageOf", { page, total: totalPages })}
              </span>
              <Button size="sm" variant="outline" disabled={page >= totalPages} onClick={() => setAskedPage(page + 1)}>
                {t("archive.next")}
              </Button>
            </nav>
          ) : null}
        </>
      ) : null}
      <ArchivedDetail task={detail} locale={locale} onClose={() => setDetail(null)} />
    </section>
  );
}

function SectionToggle(props: { open: boolean; onToggle(): void; label: string; count: number; className: string }) {
  const { t } = useLocale();
  const Icon = props.open ? ChevronDown : ChevronRight;
  return (
    <button
      type="button"
      className={mergeClassNames("flex items-center gap-1 text-left", props.className)}
      aria-expanded={props.open}
      onClick={props.onToggle}
    >
      <Icon className="size-4" aria-hidden />
      {props.label}
      <span className="ml-2 text-xs font-normal text-muted-foreground">
        {t("archive.taskCount", { count: props.count })}
      </span>
    </button>
  );
}

function dateRange(task: ArchivedTask, locale: string): string {
  return `${shortDay(task.start_date, locale)} – ${shortDay(task.end_date, locale)}`;
}

function DiffFigures({ task }: { task: ArchivedTask }) {
  const { t } = useLocale();
  if (!task.changedFiles && !task.additions && !task.deletions) return null;
  return (
    <span className="text-xs tabular-nums text-muted-foreground">
      {t("archive.files", { count: task.changedFiles })} <span className="text-emerald-600">+{task.additions}</span>{" "}
      <span className="text-red-600">−{task.deletions}</span>
    </span>
  );
}

interface CardProps {
  task: ArchivedTask;
  compact: boolean;
  locale: string;
  canRestore: boolean;
  restoring: boolean;
  onOpen(): void;
  onRestore(): void;
}

function ArchivedCard({ task, compact, locale, canRestore, restoring, onOpen, onRestore }: CardProps) {
  const { t } = useLocale();
  return (
    <article
      className="flex cursor-pointer flex-col gap-2 rounded-xl border border-border bg-card p-3 hover:bg-muted/40"
      data-testid="archived-task"
      data-task-id={task.id}
      onClick={onOpen}
    >
      <div className="flex items-start justify-between gap-2">
        <h3 className="text-sm font-medium">
          {task.task_number ? <span className="text-muted-foreground">#{task.task_number} </span> : null}
          {task.name}
        </h3>
        <StatusBadge status={task.status} />
      </div>
      {compact ? null : (
        <p className="line-clamp-2 text-xs text-muted-foreground">{task.description || t("common.noDescription")}</p>
      )}
      <div className="flex flex-wrap items-center justify-between gap-2 text-xs text-muted-foreground">
        <span>{dateRange(task, locale)}</span>
        <DiffFigures task={task} />
      </div>
      <ProgressBar value={task.progress} label={t("archive.progressLabel")} />
      <div className="flex items-center justify-between gap-2" onClick={(event) => event.stopPropagation()}>
        <PeopleAvatars people={task.people} />
        <div className="ml-auto flex gap-1">
          <Button asChild size="sm" variant="ghost">
            <Link to={`/projects/${task.project_id}`}>{t("archive.openProject")}</Link>
          </Button>
          {canRestore ? (
            <Button size="sm" variant="outline" disabled={restoring} onClick={onRestore} data-testid="restore-task">
              <RotateCcw className="size-3.5" aria-hidden />
              {t("tasks.restore")}
            </Button>
          ) : null}
        </div>
      </div>
    </article>
  );
}

function ArchivedDetail({ task, locale, onClose }: { task: ArchivedTask | null; locale: string; onClose(): void }) {
  const { t } = useLocale();
  const archivedOn = task
    ? new Intl.DateTimeFormat(locale, { dateStyle: "long", timeStyle: "short" }).format(new Date(task.archived_at))
    : "";
  return (
    <Dialog open={task !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-w-xl" data-testid="archived-detail">
        {task ? (
          <>
            <DialogHeader>
              <DialogTitle>
                {task.task_number ? `#${task.task_number} ` : ""}
                {task.name}
              </DialogTitle>
              <p className="text-sm text-muted-foreground">
                {t("archive.archivedOn", { project: task.project_name, date: archivedOn })}
              </p>
            </DialogHeader>
            <DialogBody className="flex flex-col gap-3 text-sm">
              <div className="flex flex-wrap items-center gap-3">
                <StatusBadge status={task.status} />
                <span className="text-muted-foreground">{dateRange(task, locale)}</span>
                <DiffFigures task={task} />
              </div>
              <PeopleAvatars people={task.people} limit={12} />
              <div>
                <div className="mb-1 text-xs text-muted-foreground">{t("archive.progressLabel")}</div>
                <ProgressBar value={task.progress} />
              </div>
              <p className="whitespace-pre-wrap">{task.description || t("common.noDescription")}</p>
            </DialogBody>
          </>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}
