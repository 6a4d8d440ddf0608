import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import {
  BoardFilterBar,
  filterableOf,
  taskMatchesFilters,
  useTaskFiltersParam,
  type BoardTask,
} from "@/features/board";
import { columnAgentRole, columnTitle, localDay, TASKS_CHANGED_EVENT, useAccountColumns } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { useLocale } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Skeleton } from "@/ui/kit/blocks";
import { loadPortfolio, loadPortfolioPeople, saveProjectOrder, type PortfolioData } from "../api/portfolioApi";
import { buildPortfolioRows, type PortfolioRow, type PortfolioSourceTask } from "../model/portfolio";
import { ganttViewMode, globalGanttDetailLevel } from "../settings";
import { PortfolioGanttChart } from "./PortfolioGanttChart";

const REFRESH_DEBOUNCE_MS = 400;
// Shown at once when the user comes back to the page, then refreshed quietly.
const portfolioCache = new Map<string, PortfolioData>();

function usePortfolioData(accountId: string | null, userId: string | null) {
  const cacheKey = accountId && userId ? `${userId}:${accountId}` : null;
  const [data, setData] = useState<PortfolioData | null>(() =>
    cacheKey ? (portfolioCache.get(cacheKey) ?? null) : null,
  );
  const [failed, setFailed] = useState<string | null>(null);
  const generation = useRef(0);

  const refresh = useCallback(async () => {
    if (!accountId || !userId || !cacheKey) return;
    const mine = ++generation.current;
    try {
      const loaded = await loadPortfolio(accountId, userId);
      if (mine !== generation.current) return;
      const known = portfolioCache.get(cacheKey);
      setData({ ...loaded, people: known?.people ?? loaded.people, agents: known?.agents ?? loaded.agents });
      setFailed(null);
      // Without the names the chart stays as drawn: the avatars show their fallbacks.
      const people = await loadPortfolioPeople(loaded.tasks).catch(() => null);
      if (!people || mine !== generation.current) return;
      const complete = { ...loaded, ...people };
      portfolioCache.set(cacheKey, complete);
      setData(complete);
    } catch (failure) {
      if (mine === generation.current) setFailed(failure instanceof Error ? failure.message : String(failure));
    }
  }, [accountId, userId, cacheKey]);

  useEffect(() => {
    setData(cacheKey ? (portfolioCache.get(cacheKey) ?? null) : null);
    void refresh();
    if (!accountId) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const later = () => {
      clearTimeout(timer);
      timer = setTimeout(() => void refresh(), REFRESH_DEBOUNCE_MS);
    };
    const onVisible = () => document.visibilityState === "visible" && later();
    const channel = subscribeCatchingUp(
      createUniqueChannel(`tasks-sync:account:${accountId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "tasks", filter: `account_id=eq.${accountId}` },
        later,
      ),
      later,
    );
    window.addEventListener(TASKS_CHANGED_EVENT, later);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(timer);
      window.removeEventListener(TASKS_CHANGED_EVENT, later);
      document.removeEventListener("visibilitychange", onVisible);
      void backendClient.removeChannel(channel);
    };
  }, [refresh, cacheKey, accountId]);

  const reorder = useCallback(
    async (orderedIds: string[]) => {
      if (!data || !userId || !cacheKey) return;
      const before = data;
      const byId = new Map(data.projects.map((project) => [project.id, project]));
      const next = { ...data, projects: orderedIds.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : [])) };
      setData(next);
      try {
        await saveProjectOrder(userId, orderedIds);
        portfolioCache.set(cacheKey, next);
      } catch {
        setData(before);
        toast.error("Errore durante il riordino dei progetti");
      }
    },
    [data, userId, cacheKey],
  );
  return { data, failed, reorder };
}

/** The "/gantt" page: every project of the account on one timeline. */
export function PortfolioGanttPage() {
  const { t } = useLocale();
  const navigate = useNavigate();
  const { currentAccount, user } = useAuth();
  const userId = user?.id ?? null;
  const columns = useAccountColumns();
  const { data, failed, reorder } = usePortfolioData(currentAccount?.id ?? null, userId);
  const [filters, setFilters] = useTaskFiltersParam();
  const [viewMode, setViewMode] = usePersistedSetting(ganttViewMode);
  const [detail, setDetail] = usePersistedSetting(globalGanttDetailLevel);
  const today = localDay();

  const rows = useMemo(() => {
    if (!data) return [];
    const byId = new Map<string, BoardTask>(data.tasks.map((task) => [task.id, task]));
    const projectName = new Map(data.projects.map((project) => [project.id, project.name]));
    return buildPortfolioRows({
      projects: data.projects,
      tasks: data.tasks.filter((task) => task.classification !== "temporary") as PortfolioSourceTask[],
      matches: (task) =>
        taskMatchesFilters(
          filterableOf(task as BoardTask, byId, projectName.get(task.project_id) ?? ""),
          filters,
          today,
        ),
      roleOf: (status) => columnAgentRole(columns.agentMap, status),
      today,
    });
  }, [data, filters, today, columns.agentMap]);

  const tagOptions = useMemo(() => {
    const tags = new Map<string, string>();
    for (const task of data?.tasks ?? []) for (const tag of task.tags) tags.set(tag.id, tag.name);
    return [...tags].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label, "it"));
  }, [data]);

  const renderAvatars = (row: PortfolioRow) => (
    <span className="flex -space-x-1.5">
      {row.assignees.slice(0, 2).map((person) => {
        const info = (person.kind === "agent" ? data?.agents : data?.people)?.get(person.id);
        const name = info?.name ?? "";
        return person.kind === "agent" ? (
          <AgentAvatarImage
            key={`a:${person.id}`}
            avatar={info?.avatar ?? null}
            name={name}
            className="size-6 ring-2 ring-card"
          />
        ) : (
          <UserAvatarImage
            key={`p:${person.id}`}
            avatar={info?.avatar ?? null}
            name={name}
            className="size-6 ring-2 ring-card"
          />
        );
      })}
    </span>
  );

  return (
    <section className="flex h-full min-h-0 flex-col gap-3" data-testid="portfolio-gantt-page">
      <BoardFilterBar
        filters={filters}
        onChange={setFilters}
        userId={userId}
        tagOptions={tagOptions}
        projectOptions={null}
        overdueOnly={null}
        onOverdueOnly={() => undefined}
      />
      {failed ? <p className="text-sm text-destructive">{failed}</p> : null}
      {!data && !failed ? <Skeleton className="h-64" /> : null}
      {data && rows.length === 0 ? (
        <p className="text-sm text-muted-foreground" data-testid="portfolio-empty">
          {t("tasks.noneToShow")}{" "}
          <Link to="/dashboard" className="underline">
            {t("nav.home")}
          </Link>
        </p>
      ) : null}
      {rows.length > 0 ? (
        <div className="min-h-0 flex-1 rounded-xl border bg-card">
          <PortfolioGanttChart
            rows={rows}
            today={today}
            viewMode={viewMode}
            onViewModeChange={setViewMode}
            detail={detail}
            onDetailChange={setDetail}
            columnTitle={(status) => {
              const title = columnTitle(status, columns.defs);
              return "titleKey" in title ? t(title.titleKey) : title.title;
            }}
            renderAvatars={renderAvatars}
            onOpenProject={(projectId) => navigate(`/projects/${projectId}`)}
            onOpenTask={(projectId, taskId) => navigate(`/projects/${projectId}?task=${taskId}`)}
            onReorder={(ids) => void reorder(ids)}
          />
        </div>
      ) : null}
    </section>
  );
}
