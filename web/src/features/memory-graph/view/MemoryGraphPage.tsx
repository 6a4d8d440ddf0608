import { useCallback, useEffect, useMemo, useState } from "react";
import { Link } from "react-router";
import { Maximize2, Minus, Pause, Play, Plus, RefreshCw, X } from "lucide-react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Input } from "@/ui/kit/fields";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { memoryNeighbours, useLayoutJob } from "../layout/layoutJobs";
import { MEMORY_GROUPS, MEMORY_KINDS, memoryGroupOf, type MemoryGraph, type MemoryGroup } from "../model/memoryKinds";
import { activityOverlay } from "../model/memoryActivity";
import { useMemoryActivity } from "../model/useMemoryActivity";
import { useMemoryDetail } from "../model/useMemoryDetail";
import { useMemoryGraphData } from "../model/useMemoryGraphData";
import { useGraphCanvas } from "./useGraphCanvas";
import "./memoryGraph.css";

const QUERY_DELAY_MS = 250;
const ROW_HEIGHT = 44;
const ROWS_BUILT = 10;

function useEffectiveQuery(query: string) {
  const [effective, setEffective] = useState("");
  useEffect(() => {
    const trimmed = query.trim();
    if (!trimmed) return setEffective("");
    const timer = setTimeout(() => setEffective(trimmed), QUERY_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query]);
  return effective;
}

function NeighbourList({
  graph,
  nodeId,
  topology,
  onSelect,
}: {
  graph: MemoryGraph;
  nodeId: string;
  topology: Parameters<typeof memoryNeighbours>[2];
  onSelect: (id: string) => void;
}) {
  const { t } = useLocale();
  const [scrollTop, setScrollTop] = useState(0);
  const list = memoryNeighbours(graph, nodeId, topology);
  const first = Math.max(0, Math.min(Math.floor(scrollTop / ROW_HEIGHT) - 2, list.length - ROWS_BUILT));
  const rows = Array.from({ length: Math.min(ROWS_BUILT, list.length - first) }, (_, i) => list.at(first + i));
  return (
    <div className="max-h-72 overflow-auto" onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}>
      <div style={{ height: first * ROW_HEIGHT }} />
      {rows.map((row, i) => {
        const node = graph.nodes[row.node];
        return (
          <button
            key={first + i}
            type="button"
            style={{ height: ROW_HEIGHT }}
            className="flex w-full items-center gap-2 px-1 text-left text-sm hover:bg-accent"
            onClick={() => onSelect(node.id)}
          >
            <span
              aria-hidden
              className="size-2 rounded-full"
              style={{ background: `var(--memory-${memoryGroupOf(node.kind)})` }}
            />
            <span className="truncate">{node.title || t(`memoryGraph.kinds.${node.kind}`)}</span>
            <span className="ml-auto shrink-0 text-xs text-muted-foreground">
              {t(`memoryGraph.${row.incoming ? "incomingRelations" : "relations"}.${row.relation}`)}
            </span>
          </button>
        );
      })}
      <div style={{ height: Math.max(0, list.length - first - rows.length) * ROW_HEIGHT }} />
    </div>
  );
}

/** The map of the account's memory: every node a dot, every relation a line, with an inspector. */
export function MemoryGraphPage() {
  const { t, locale } = useLocale();
  const [query, setQuery] = useState("");
  const effectiveQuery = useEffectiveQuery(query);
  const [groups, setGroups] = useState<ReadonlySet<MemoryGroup>>(new Set(MEMORY_GROUPS));
  const [lens, setLens] = useState<string | null>(null);
  const [activeIds, setActiveIds] = useState<string[] | null>(null);
  const [motionPaused, setMotionPaused] = useState(false);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [reloadCounter, setReloadCounter] = useState(0);
  const kinds = useMemo(() => MEMORY_KINDS.filter((kind) => groups.has(memoryGroupOf(kind))), [groups]);
  const filter = useMemo(
    () => ({ query: effectiveQuery, kinds, focus: lens, ids: activeIds }),
    [effectiveQuery, kinds, lens, activeIds],
  );
  const data = useMemoryGraphData(filter);
  const scope = `${data.accountId}:${data.userId}`;
  const viewKey = JSON.stringify([scope, effectiveQuery, kinds, lens, activeIds, reloadCounter]);
  const job = useLayoutJob(data.scene, scope);
  const select = useCallback((id: string | null) => setSelectedId(id), []);
  const activity = useMemoryActivity(data.accountId, data.userId, data.revision);
  const overlay = useMemo(
    () => activityOverlay(data.graph, activity.working ? activity.data : null, groups),
    [data.graph, activity.working, activity.data, groups],
  );
  const canvas = useGraphCanvas(data.graph, job, selectedId, select, viewKey, {
    overlay,
    impulses: activity.working && !motionPaused,
  });
  const detail = useMemoryDetail(data.accountId, data.userId, selectedId, data.revision);
  const selected = selectedId !== null && data.graph.index.has(selectedId) && detail.node ? detail.node : null;

  const overview = () => {
    setActiveIds(null);
    setLens(null);
    setQuery("");
    setSelectedId(null);
    setReloadCounter((value) => value + 1);
  };
  const explore = (id: string) => {
    setActiveIds(null);
    setQuery("");
    setLens(id);
    setReloadCounter((value) => value + 1);
  };
  const openActive = () => {
    setActiveIds(activity.data?.sourceIds.slice(-200) ?? null);
    setLens(null);
    setQuery("");
    setSelectedId(null);
    setReloadCounter((value) => value + 1);
  };
  const toggleGroup = (group: MemoryGroup) => {
    setSelectedId(null);
    setGroups((current) => {
      const next = new Set(current);
      if (!next.delete(group)) next.add(group);
      return next;
    });
  };
  const inApp = (href: string | null) => !!href && href.startsWith("/") && !href.startsWith("//");

  return (
    <section className="memory-graph-page flex h-full min-h-[32rem] flex-col gap-2 p-2" data-testid="memory-graph-page">
      <header className="flex flex-wrap items-center gap-3">
        <div className="mr-auto">
          <h1 className="text-2xl font-semibold tracking-tight">{t("nav.tobbinActivity")}</h1>
          <p className="text-sm text-muted-foreground">{t("memoryGraph.subtitle")}</p>
        </div>
        <Input
          value={query}
          maxLength={300}
          placeholder={t("memoryGraph.search")}
          aria-label={t("memoryGraph.search")}
          className="w-64"
          onChange={(event) => {
            setQuery(event.target.value);
            setActiveIds(null);
            setSelectedId(null);
          }}
        />
        <Button variant="outline" disabled={data.loading} onClick={data.reload} aria-label={t("memoryGraph.refresh")}>
          <RefreshCw aria-hidden className="size-4" />
          {t("memoryGraph.refresh")}
        </Button>
      </header>
      {lens || activeIds ? (
        <nav className="flex items-center gap-2 text-sm">
          <Button variant="ghost" size="sm" onClick={overview}>
            {t("memoryGraph.allMemory")}
          </Button>
          <span className="text-muted-foreground">
            {activeIds ? t("memoryGraph.activeSources") : t("memoryGraph.connectedMemory")}
          </span>
        </nav>
      ) : null}
      <div className="flex min-h-0 flex-1 gap-2">
        <div className="relative flex min-h-0 flex-1 flex-col rounded-xl border bg-card">
          <div role="toolbar" aria-label={t("memoryGraph.filterTypes")} className="flex flex-wrap gap-1 border-b p-2">
            {MEMORY_GROUPS.map((group) => (
              <button
                key={group}
                type="button"
                aria-pressed={groups.has(group)}
                onClick={() => toggleGroup(group)}
                className={mergeClassNames(
                  "flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs",
                  !groups.has(group) && "opacity-50",
                )}
              >
                <span aria-hidden className="size-2 rounded-full" style={{ background: `var(--memory-${group})` }} />
                {t(`memoryGraph.groups.${group}`)}
              </button>
            ))}
          </div>
          <div className="relative min-h-0 flex-1">
            <canvas
              ref={canvas.canvasRef}
              tabIndex={0}
              aria-label={t("memoryGraph.canvasLabel")}
              data-testid="memory-graph-canvas"
              data-nodes={data.graph.nodes.length}
              data-settled={job?.frame?.settled ? "true" : "false"}
              className="absolute inset-0 size-full touch-none"
            />
            <canvas
              ref={canvas.labelRef}
              aria-hidden
              className="pointer-events-none absolute inset-0 size-full text-foreground"
            />
            {activity.working ? (
              <div
                className="absolute left-2 top-2 flex items-center gap-2 rounded-lg border bg-background/90 p-2 text-xs"
                data-testid="memory-live-panel"
              >
                <span className="size-2 animate-pulse rounded-full" style={{ background: "var(--memory-impulse)" }} />
                <span>{t("memoryGraph.working")}</span>
                <span className="text-muted-foreground">{t("memoryGraph.inUse", { count: overlay.inUse })}</span>
                <Button size="sm" variant="outline" disabled={!activity.data?.sourceIds.length} onClick={openActive}>
                  {t("memoryGraph.openActive")}
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  aria-label={motionPaused ? t("memoryGraph.resumeImpulses") : t("memoryGraph.pauseImpulses")}
                  onClick={() => setMotionPaused((value) => !value)}
                >
                  {motionPaused ? <Play aria-hidden className="size-4" /> : <Pause aria-hidden className="size-4" />}
                </Button>
                {activity.error ? <span role="alert">{activity.error}</span> : null}
              </div>
            ) : null}
            {!data.loading && !data.error && data.scene && !data.scene.nodes.length ? (
              <p className="absolute inset-0 flex items-center justify-center text-sm text-muted-foreground">
                {t("memoryGraph.empty")}
              </p>
            ) : null}
            {data.loading ? (
              <p className="absolute left-2 top-2 text-xs text-muted-foreground">
                {t("memoryGraph.loading", { count: data.indexed })}
              </p>
            ) : null}
            <div className="absolute bottom-2 right-2 flex items-center gap-1 rounded-lg border bg-background p-1 text-xs">
              <span aria-live="polite" data-testid="memory-graph-zoom">
                {canvas.zoom}%
              </span>
              <Button size="sm" variant="ghost" aria-label={t("memoryGraph.zoomOut")} onClick={canvas.zoomOut}>
                <Minus aria-hidden className="size-4" />
              </Button>
              <Button size="sm" variant="ghost" aria-label={t("memoryGraph.zoomIn")} onClick={canvas.zoomIn}>
                <Plus aria-hidden className="size-4" />
              </Button>
              <Button size="sm" variant="ghost" aria-label={t("memoryGraph.fit")} onClick={canvas.fit}>
                <Maximize2 aria-hidden className="size-4" />
              </Button>
            </div>
            {data.error || canvas.error ? (
              <p role="alert" className="absolute bottom-2 left-2 text-sm text-destructive">
                {data.error ?? canvas.error}
              </p>
            ) : null}
          </div>
        </div>
        {selected ? (
          <aside
            className="flex w-80 shrink-0 flex-col gap-2 rounded-xl border bg-card p-3"
            data-testid="memory-inspector"
          >
            <div className="flex items-center justify-between text-xs text-muted-foreground">
              <span>{t(`memoryGraph.kinds.${selected.kind}`)}</span>
              <Button size="sm" variant="ghost" aria-label={t("memoryGraph.close")} onClick={() => setSelectedId(null)}>
                <X aria-hidden className="size-4" />
              </Button>
            </div>
            <h2 className="font-semibold">{selected.title || t(`memoryGraph.kinds.${selected.kind}`)}</h2>
            {selected.updatedAt ? (
              <p className="text-xs text-muted-foreground">
                {new Date(selected.updatedAt).toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" })}
              </p>
            ) : null}
            {selected.content ? (
              <p className="max-h-48 overflow-auto whitespace-pre-wrap text-sm">{selected.content}</p>
            ) : null}
            <div className="flex gap-2">
              {detail.offset > 0 ? (
                <Button size="sm" variant="outline" onClick={detail.previousContent}>
                  {t("memoryGraph.previousText")}
                </Button>
              ) : null}
              {selected.nextOffset != null ? (
                <Button size="sm" variant="outline" onClick={detail.nextContent}>
                  {t("memoryGraph.nextText")}
                </Button>
              ) : null}
            </div>
            <p className="text-xs text-muted-foreground">
              {t("memoryGraph.visibleConnections", {
                count: memoryNeighbours(data.graph, selected.id, job?.topology ?? null).length,
              })}
            </p>
            <NeighbourList graph={data.graph} nodeId={selected.id} topology={job?.topology ?? null} onSelect={select} />
            <Button size="sm" variant="outline" onClick={() => explore(selected.id)}>
              {t("memoryGraph.exploreConnections")}
            </Button>
            {inApp(selected.href) ? (
              <Link className="text-sm underline" to={selected.href!}>
                {t("memoryGraph.openSource")}
              </Link>
            ) : null}
          </aside>
        ) : null}
      </div>
    </section>
  );
}
