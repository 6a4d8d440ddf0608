import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { EMPTY_MEMORY_GRAPH, isDefaultMemoryFilter, type MemoryFilter, type MemoryGraph } from "./memoryKinds";
import { memoryGraphCache } from "./memoryGraphCacheInstance";
import { postMemoryGraphPage } from "./memoryRpc";
import { pollMemoryGraph } from "./readMemoryGraph";

const MAX_RESULTS = 8;
const MAX_WEIGHT = 2_000_000;
const REFRESH_DEBOUNCE_MS = 700;

const weightOf = (graph: MemoryGraph) => graph.nodes.length + graph.links.length;

/** The graph the memory page shows for a filter, with recent results kept and a reload on every new revision. */
export function useMemoryGraphData(filter: MemoryFilter) {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? "";
  const userId = user?.id ?? "";
  const scope = `${accountId}:${userId}`;
  const isDefault = isDefaultMemoryFilter(filter);
  const key = JSON.stringify([scope, filter]);
  const recent = useRef(new Map<string, MemoryGraph>());
  const lastSeen = useRef("");
  const [reloads, setReloads] = useState(0);
  const [state, setState] = useState(() => ({
    key,
    scene: isDefault ? memoryGraphCache.peek(accountId, userId) : null,
    loading: false,
    error: null as string | null,
    indexed: 0,
  }));
  const [revision, setRevision] = useState(0);

  const remember = useCallback((resultKey: string, graph: MemoryGraph) => {
    const seen = `${graph.revision}:${graph.accessRevision}`;
    if (seen !== lastSeen.current) {
      if (lastSeen.current) setRevision((value) => value + 1);
      recent.current.clear();
      lastSeen.current = seen;
    }
    recent.current.delete(resultKey);
    recent.current.set(resultKey, graph);
    let weight = [...recent.current.values()].reduce((sum, item) => sum + weightOf(item), 0);
    for (const [oldest, item] of recent.current) {
      if (recent.current.size <= 1 || (recent.current.size <= MAX_RESULTS && weight <= MAX_WEIGHT)) break;
      recent.current.delete(oldest);
      weight -= weightOf(item);
    }
  }, []);

  useEffect(() => {
    if (!accountId || !userId) return;
    const known = recent.current.get(key) ?? (isDefault ? memoryGraphCache.peek(accountId, userId) : null);
    if (known && reloads === 0) {
      recent.current.delete(key);
      recent.current.set(key, known);
      setState({ key, scene: known, loading: false, error: null, indexed: 0 });
      return;
    }
    const controller = new AbortController();
    setState((current) => ({
      key,
      scene: current.key === key ? current.scene : null,
      loading: true,
      error: null,
      indexed: 0,
    }));
    const onProgress = (indexed: number) =>
      setState((current) => (current.key === key ? { ...current, indexed } : current));
    const read = isDefault
      ? memoryGraphCache.load(accountId, userId, controller.signal, onProgress)
      : pollMemoryGraph(postMemoryGraphPage, accountId, filter, controller.signal, onProgress);
    read.then(
      (graph) => {
        if (controller.signal.aborted) return;
        remember(key, graph);
        setState({ key, scene: graph, loading: false, error: null, indexed: 0 });
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setState({
          key,
          scene: null,
          loading: false,
          error: failure instanceof Error ? failure.message : String(failure),
          indexed: 0,
        });
      },
    );
    return () => controller.abort();
  }, [key, reloads, accountId, userId, isDefault, remember]);

  const reload = useCallback(() => {
    recent.current.clear();
    memoryGraphCache.invalidate(accountId, userId);
    setReloads((value) => value + 1);
  }, [accountId, userId]);

  useEffect(() => {
    if (!accountId || !userId) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const later = () => {
      clearTimeout(timer);
      timer = setTimeout(reload, REFRESH_DEBOUNCE_MS);
    };
    const channel = subscribeCatchingUp(
      createUniqueChannel(`memory-map:${accountId}:${userId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "office_memory_graph_revisions", filter: `account_id=eq.${accountId}` },
        later,
      ),
      later,
    );
    window.addEventListener("focus", later);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("focus", later);
      void backendClient.removeChannel(channel);
    };
  }, [accountId, userId, reload]);

  const scene = state.key === key ? state.scene : null;
  return useMemo(
    () => ({
      scene,
      graph: scene ?? EMPTY_MEMORY_GRAPH,
      loading: state.key === key ? state.loading : true,
      error: state.key === key ? state.error : null,
      indexed: state.indexed,
      revision,
      reload,
      accountId,
      userId,
    }),
    [scene, state, key, revision, reload, accountId, userId],
  );
}
