import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Link } from "react-router";
import { formatDistanceToNow } from "date-fns";
import { useAuth } from "@/features/auth";
import { vendorDesktopAppUrl } from "@/features/desktop-menus";
import {
  activityEventText,
  columnColorOf,
  columnTitle,
  localDay,
  TASK_COLORS,
  TASKS_CHANGED_EVENT,
  useAccountColumns,
  type AgentRole,
} from "@/features/tasks";
import { getDateLocale } from "@/platform/i18n/translator";
import { useLocale } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Skeleton } from "@/ui/kit/blocks";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { ProgressBar } from "../shared/TaskListParts";
import { loadStatsData, type StatsData } from "./statsApi";
import { ShareBar, StatusRing, type ChartSegment } from "./StatsCharts";
import { computeStatistics, formatDuration, laterThanAWeek, type Health, type Statistics } from "./statsEngine";

type LoadState = { status: "loading" } | { status: "failed"; message: string } | { status: "ready"; data: StatsData };
type Stats = Statistics<StatsData["activity"][number], StatsData["messages"][number]>;

function useStatsData(accountId: string | null, userId: string | null) {
  const [state, setState] = useState<LoadState>({ status: "loading" });
  const generation = useRef(0);
  const reload = useCallback(async () => {
    if (!accountId || !userId) return;
    const mine = ++generation.current;
    try {
      const data = await loadStatsData(accountId, userId);
      if (mine === generation.current) setState({ status: "ready", data });
    } catch (failure) {
      if (mine === generation.current)
        setState({ status: "failed", message: failure instanceof Error ? failure.message : String(failure) });
    }
  }, [accountId, userId]);
  useEffect(() => {
    void reload();
    const onChange = () => void reload();
    window.addEventListener(TASKS_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(TASKS_CHANGED_EVENT, onChange);
  }, [reload]);
  return { state, reload };
}

const STAGE_TEXT: Record<AgentRole, string> = {
  none: "dashboard.stageNone",
  queue: "dashboard.stageQueue",
  run: "dashboard.stageRun",
  done: "dashboard.stageDone",
  error: "dashboard.stageError",
  review: "dashboard.stageReview",
};
const HEALTH_TEXT: Record<Health, string> = {
  critical: "dashboard.healthCritical",
  warning: "dashboard.healthWarning",
  healthy: "dashboard.healthOk",
};
const HEALTH_STYLE: Record<Health, string> = {
  critical: "bg-red-100 text-red-700",
  warning: "bg-amber-100 text-amber-700",
  healthy: "bg-emerald-100 text-emerald-700",
};

/** The account's work at a glance: counts, deadlines, agent work, project health and the latest activity. */
export function StatsPage() {
  const { t } = useLocale();
  const { currentAccount, user } = useAuth();
  const columns = useAccountColumns();
  const { state, reload } = useStatsData(currentAccount?.id ?? null, user?.id ?? null);
  const stats: Stats | null = useMemo(() => {
    if (state.status !== "ready") return null;
    return computeStatistics({
      ...state.data,
      columns: columns.columns.map((column) => ({ key: column.key, role: column.agent_role })),
      userId: user?.id ?? null,
      today: localDay(),
      now: new Date(),
    });
  }, [state, columns.columns, user?.id]);

  return (
    <section className="flex flex-col gap-4" data-testid="stats-page">
      <header>
        <h1 className="text-2xl font-semibold tracking-tight">{t("nav.stats")}</h1>
        <p className="text-sm text-muted-foreground">
          {t(isDesktopApp() ? "dashboard.subtitleDesktop" : "dashboard.subtitleWeb")}
        </p>
      </header>
      {isDesktopApp() ? null : (
        <Alert>
          <AlertDescription className="flex flex-wrap items-center justify-between gap-2">
            <span>
              <strong>{t("dashboard.desktopBannerTitle")}</strong> {t("dashboard.desktopBannerBody")}
            </span>
            <Button asChild size="sm" variant="outline">
              <a href={vendorDesktopAppUrl()} target="_blank" rel="noreferrer">
                {t("dashboard.downloadApp")}
              </a>
            </Button>
          </AlertDescription>
        </Alert>
      )}
      {state.status === "loading" ? <Skeleton className="h-64" /> : null}
      {state.status === "failed" ? (
        <Alert variant="destructive">
          <AlertDescription className="flex items-center justify-between gap-2">
            {state.message}
            <Button size="sm" variant="outline" onClick={() => void reload()}>
              {t("common.retry")}
            </Button>
          </AlertDescription>
        </Alert>
      ) : null}
      {stats && stats.totalProjects === 0 ? (
        <p className="text-sm text-muted-foreground">{t("dashboard.noProjects")}</p>
      ) : null}
      {stats && stats.totalProjects > 0 ? <StatsBody stats={stats} /> : null}
    </section>
  );
}

function FigureCard(props: {
  label: string;
  value: ReactNode;
  sub?: string;
  to?: string;
  alert?: boolean;
  testId: string;
}) {
  const body = (
    <div
      data-testid={props.testId}
      className={mergeClassNames(
        "h-full rounded-xl border border-border bg-card p-3",
        props.alert ? "ring-2 ring-red-400" : "",
        props.to ? "hover:bg-muted/40" : "",
      )}
    >
      <div className="text-xs text-muted-foreground">{props.label}</div>
      <div className="text-2xl font-semibold tabular-nums">{props.value}</div>
      {props.sub ? <div className="text-xs text-muted-foreground">{props.sub}</div> : null}
    </div>
  );
  return props.to ? <Link to={props.to}>{body}</Link> : body;
}

function Panel({ title, children, testId }: { title: string; children: ReactNode; testId: string }) {
  return (
    <div
      className="flex h-[400px] flex-col gap-3 overflow-hidden rounded-xl border border-border bg-card p-4"
      data-testid={testId}
    >
      <h2 className="text-sm font-semibold">{title}</h2>
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-auto">{children}</div>
    </div>
  );
}

function MoreHidden({ total, shown }: { total: number; shown: number }) {
  const { t } = useLocale();
  return total > shown ? (
    <p className="text-xs text-muted-foreground">{t("dashboard.moreHidden", { count: total - shown })}</p>
  ) : null;
}

function StatsBody({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  const counts = ["total", "archived", "week", "month", "year"] as const;
  return (
    <>
      <div className="grid grid-cols-2 gap-2 md:grid-cols-4 xl:grid-cols-6">
        {counts.map((key) => (
          <FigureCard
            key={key}
            testId={`stat-count-${key}`}
            label={t(`dashboard.taskCounts.${key}`)}
            value={stats.taskCounts[key]}
          />
        ))}
        <FigureCard
          testId="stat-due-today"
          label={t("dashboard.dueToday")}
          value={stats.dueTodayTasks}
          sub={t("dashboard.dueTodaySub", { mine: stats.myDueTodayTasks, soon: stats.dueSoonTasks })}
          to="/gantt"
        />
        <FigureCard
          testId="stat-overdue"
          label={t("dashboard.overdue")}
          value={stats.overdueTasks}
          sub={t("dashboard.mineSub", { mine: stats.myOverdueTasks })}
          to="/gantt"
          alert={stats.overdueTasks > 0}
        />
        <FigureCard
          testId="stat-blocked"
          label={t("dashboard.blocked")}
          value={stats.blockedTasks}
          to="/kanban"
          alert={stats.blockedTasks > 0}
        />
        <FigureCard
          testId="stat-merge-ready"
          label={t("dashboard.mergeReady")}
          value={stats.mergeReadyTasks}
          sub={t("dashboard.mergeReadySub", { review: stats.reviewTasks, files: stats.agentChangedFiles })}
          to="/kanban"
        />
        <FigureCard
          testId="stat-unassigned"
          label={t("dashboard.unassigned")}
          value={stats.unassignedTasks}
          to="/gantt"
        />
        <FigureCard
          testId="stat-completion"
          label={t("dashboard.completionRate")}
          value={`${stats.completionRate}%`}
          sub={t("dashboard.completionSub", { done: stats.completedTasks, total: stats.totalTasks })}
        />
      </div>
      <div className="grid gap-3 lg:grid-cols-2">
        <AgentHoursPanel stats={stats} />
        <AgentWorkPanel stats={stats} />
        <ActivityPanel stats={stats} />
        <AttentionPanel stats={stats} />
        <HealthPanel stats={stats} />
        <StatusPanel stats={stats} />
        <DeadlinePanel stats={stats} />
        <MessagesPanel stats={stats} />
      </div>
    </>
  );
}

function AgentHoursPanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  const total = stats.agentHours.reduce((sum, entry) => sum + entry.runMs, 0);
  const segments: ChartSegment[] = stats.agentHours.map((entry, index) => ({
    key: entry.agentId,
    label: entry.name,
    value: entry.runMs,
    color: TASK_COLORS[index % TASK_COLORS.length],
  }));
  return (
    <Panel title={t("dashboard.agentHours")} testId="panel-agent-hours">
      <div className="flex items-baseline gap-3">
        <span className="text-2xl font-semibold">{formatDuration(total)}</span>
        <span className="text-xs text-muted-foreground">
          {t("dashboard.agentCount", { count: stats.agentHours.length })}
        </span>
      </div>
      {total > 0 ? <ShareBar segments={segments} label={t("dashboard.agentHours")} /> : null}
      {stats.agentHours.slice(0, 3).map((entry, index) => (
        <div key={entry.agentId} className="flex items-center gap-2 text-sm">
          <span
            className="size-2.5 rounded-full"
            style={{ backgroundColor: TASK_COLORS[index % TASK_COLORS.length] }}
          />
          <span className="flex-1 truncate">{entry.name}</span>
          <span className="tabular-nums">{formatDuration(entry.runMs)}</span>
          <span className="text-xs text-muted-foreground">{t("dashboard.taskCount", { count: entry.taskCount })}</span>
          <span className="w-10 text-right text-xs tabular-nums">
            {total ? Math.round((entry.runMs / total) * 100) : 0}%
          </span>
        </div>
      ))}
      <MoreHidden total={stats.agentHours.length} shown={3} />
      {stats.agentHours.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("dashboard.noAgentWork")}</p>
      ) : null}
    </Panel>
  );
}

function AgentWorkPanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  return (
    <Panel title={t("dashboard.agentWork")} testId="panel-agent-work">
      <div className="grid grid-cols-4 gap-2 text-center">
        <Figure label={t("dashboard.mergeReady")} value={stats.mergeReadyTasks} />
        <Figure label={t("dashboard.agentTime")} value={formatDuration(stats.totalAgentRunMs)} />
        <Figure label={t("dashboard.filesChanged")} value={stats.agentChangedFiles} />
        <Figure label={t("dashboard.lines")} value={`+${stats.agentAdditions} −${stats.agentDeletions}`} />
      </div>
      {stats.agentWorkTasks.slice(0, 3).map((task) => (
        <Link
          key={task.id}
          to={`/projects/${task.projectId}?task=${task.id}`}
          className="rounded-lg border border-border p-2 text-sm hover:bg-muted/40"
        >
          <div className="flex items-center justify-between gap-2">
            <span className="truncate font-medium">{task.name}</span>
            <span className="rounded-full bg-muted px-2 text-xs">{t(STAGE_TEXT[task.stage])}</span>
          </div>
          <div className="text-xs text-muted-foreground">
            {task.projectName} · {task.agentNames.join(", ")} · {formatDuration(task.runMs)} ·{" "}
            {t("dashboard.filesShort", { count: task.changedFiles })} +{task.additions} −{task.deletions}
          </div>
        </Link>
      ))}
      <MoreHidden total={stats.agentWorkTasks.length} shown={3} />
    </Panel>
  );
}

function Figure({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="rounded-lg bg-muted/50 p-2">
      <div className="text-lg font-semibold tabular-nums">{value}</div>
      <div className="text-[11px] text-muted-foreground">{label}</div>
    </div>
  );
}

function personName(profile: { full_name: string | null; email: string | null } | null, fallback: string) {
  return profile?.full_name || profile?.email || fallback;
}

function useRelativeTime() {
  const { locale } = useLocale();
  return (stamp: string) => {
    const date = new Date(stamp);
    return Number.isNaN(date.getTime())
      ? ""
      : formatDistanceToNow(date, { addSuffix: true, locale: getDateLocale(locale) });
  };
}

function ActivityPanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  const { defs } = useAccountColumns();
  const ago = useRelativeTime();
  const member = t("dashboard.teamMember");
  return (
    <Panel title={t("dashboard.teamActivity")} testId="panel-activity">
      {stats.recentActivity.slice(0, 4).map((event) => {
        const text = activityEventText(
          event,
          {
            person: (id) => (id && id === event.actor_user_id ? personName(event.actor, member) : undefined),
            columnTitle: (key) => {
              const title = key ? columnTitle(key, defs) : null;
              return title ? ("titleKey" in title ? t(title.titleKey) : title.title) : undefined;
            },
            projectName: () => event.projectName,
          },
          member,
        );
        return (
          <div key={event.id} className="text-sm">
            <div>{t(text.key, text.params)}</div>
            <div className="text-xs text-muted-foreground">
              {ago(event.created_at)} · {event.taskName} · {event.projectName}
            </div>
          </div>
        );
      })}
      <MoreHidden total={stats.recentActivity.length} shown={4} />
      {stats.recentActivity.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("dashboard.noActivity")}</p>
      ) : null}
    </Panel>
  );
}

function AttentionPanel({ stats }: { stats: Stats }) {
  const { t, locale } = useLocale();
  const kindText = {
    blocked: "dashboard.blocked",
    overdue: "dashboard.overdue",
    today: "common.today",
    upcoming: "dashboard.upcoming",
  };
  return (
    <Panel title={t("dashboard.priorities")} testId="panel-attention">
      {stats.attentionTasks.slice(0, 4).map((task) => (
        <Link
          key={task.id}
          to={`/projects/${task.projectId}?task=${task.id}`}
          className="rounded-lg border border-border p-2 text-sm hover:bg-muted/40"
          data-testid="attention-task"
        >
          <div className="flex items-center justify-between gap-2">
            <span className="truncate font-medium">{task.name}</span>
            <span
              className={mergeClassNames(
                "rounded-full px-2 text-xs",
                task.kind === "blocked" || task.kind === "overdue" ? "bg-red-100 text-red-700" : "bg-muted",
              )}
            >
              {t(kindText[task.kind])}
            </span>
          </div>
          <div className="text-xs text-muted-foreground">
            {task.projectName} ·{" "}
            {new Intl.DateTimeFormat(locale, { day: "2-digit", month: "short" }).format(
              new Date(`${task.endDate}T00:00:00`),
            )}
          </div>
        </Link>
      ))}
      <MoreHidden total={stats.attentionTasks.length} shown={4} />
      {stats.attentionTasks.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("dashboard.nothingUrgent")}</p>
      ) : null}
    </Panel>
  );
}

function HealthPanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  return (
    <Panel title={t("dashboard.projectHealth")} testId="panel-health">
      {stats.projectProgress.map((project) => (
        <Link
          key={project.id}
          to={`/projects/${project.id}`}
          className="flex flex-col gap-1 rounded-lg border border-border p-2 text-sm hover:bg-muted/40"
        >
          <div className="flex items-center justify-between gap-2">
            <span className="truncate font-medium">{project.name}</span>
            <span className={mergeClassNames("rounded-full px-2 text-xs", HEALTH_STYLE[project.health])}>
              {t(HEALTH_TEXT[project.health])}
            </span>
          </div>
          <ProgressBar value={project.progress} />
          <div className="text-xs text-muted-foreground">
            {t("dashboard.healthCounts", {
              open: project.openTasks,
              blocked: project.blockedTasks,
              overdue: project.overdueTasks,
              soon: project.dueSoonTasks,
            })}
          </div>
        </Link>
      ))}
    </Panel>
  );
}

function StatusPanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  const { defs } = useAccountColumns();
  const total = stats.tasksByStatus.reduce((sum, entry) => sum + entry.count, 0);
  const segments: ChartSegment[] = stats.tasksByStatus.map((entry) => {
    const known = defs.some((definition) => definition.id === entry.status);
    const title = columnTitle(entry.status, defs);
    return {
      key: entry.status,
      label: "titleKey" in title ? t(title.titleKey) : title.title,
      value: entry.count,
      color: known ? columnColorOf(entry.status, defs) : "#94a3b8",
    };
  });
  const largest = [...segments].sort((a, b) => b.value - a.value).slice(0, 4);
  return (
    <Panel title={t("dashboard.tasksByStatus")} testId="panel-status">
      <div className="flex flex-wrap items-center gap-6">
        <StatusRing segments={segments} total={total} />
        <ul className="flex flex-col gap-1 text-sm">
          {largest.map((segment) => (
            <li key={segment.key} className="flex items-center gap-2">
              <span className="size-2.5 rounded-full" style={{ backgroundColor: segment.color }} />
              <span className="flex-1">{segment.label}</span>
              <span className="tabular-nums">{segment.value}</span>
              <span className="w-10 text-right text-xs tabular-nums text-muted-foreground">
                {total ? Math.round((segment.value / total) * 100) : 0}%
              </span>
            </li>
          ))}
        </ul>
      </div>
    </Panel>
  );
}

function DeadlinePanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  const open = Math.max(0, stats.totalTasks - stats.completedTasks);
  const parts: ChartSegment[] = [
    { key: "overdue", label: t("dashboard.overdue"), value: stats.overdueTasks, color: "#ef4444" },
    { key: "today", label: t("common.today"), value: stats.dueTodayTasks, color: "#f59e0b" },
    { key: "week", label: t("dashboard.nextSevenDays"), value: stats.dueSoonTasks, color: "#3b82f6" },
    { key: "later", label: t("dashboard.later"), value: laterThanAWeek(stats), color: "#94a3b8" },
  ];
  return (
    <Panel title={t("dashboard.deadlinePressure")} testId="panel-deadlines">
      {open > 0 ? <ShareBar segments={parts} label={t("dashboard.deadlinePressure")} /> : null}
      <div className="grid grid-cols-2 gap-2">
        {parts.map((part) => (
          <div key={part.key} className="rounded-lg bg-muted/50 p-2">
            <div className="flex items-center gap-2 text-xs text-muted-foreground">
              <span className="size-2.5 rounded-full" style={{ backgroundColor: part.color }} />
              {part.label}
            </div>
            <div className="text-lg font-semibold tabular-nums">
              {part.value}{" "}
              <span className="text-xs font-normal text-muted-foreground">
                {open ? Math.round((part.value / open) * 100) : 0}%
              </span>
            </div>
          </div>
        ))}
      </div>
    </Panel>
  );
}

function MessagesPanel({ stats }: { stats: Stats }) {
  const { t } = useLocale();
  const ago = useRelativeTime();
  return (
    <Panel title={t("dashboard.latestMessages")} testId="panel-messages">
      {stats.recentMessages.slice(0, 4).map((message) => (
        <Link
          key={message.id}
          to={`/projects/${message.project_id}/chat?message=${message.id}`}
          className="rounded-lg border border-border p-2 text-sm hover:bg-muted/40"
        >
          <div className="line-clamp-2">{message.content}</div>
          <div className="text-xs text-muted-foreground">
            {personName(message.author, t("common.user"))} · {ago(message.created_at)} · {message.projectName}
          </div>
        </Link>
      ))}
      <MoreHidden total={stats.recentMessages.length} shown={4} />
      {stats.recentMessages.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("dashboard.noMessages")}</p>
      ) : null}
    </Panel>
  );
}
