import { disposeMemoryLayouts, startMemoryLayout } from "../layout/layoutJobs";
import { DEFAULT_MEMORY_FILTER, type MemoryGraph, type MemoryNotReady } from "./memoryKinds";
import { abortableDelay, readMemoryGraph, type PostGraphPage, type ReadPriority } from "./readMemoryGraph";

/**
 * The one cache of the default graph of the signed-in user in the current
 * account. A read joins the one under way; a graph read is laid out at once
 * as the scope's root layout, so its positions are ready before the page opens.
 */
export function createMemoryGraphCache(post: PostGraphPage) {
  let key = "";
  let generation = 0;
  let graph: MemoryGraph | null = null;
  let pending: Promise<MemoryGraph | MemoryNotReady> | null = null;
  let controller: AbortController | null = null;

  function switchTo(accountId: string, userId: string) {
    const next = accountId && userId ? `${accountId}:${userId}` : "";
    if (next === key) return;
    if (key) disposeMemoryLayouts(key);
    controller?.abort();
    controller = null;
    graph = null;
    pending = null;
    key = next;
    generation += 1;
  }

  function read(accountId: string, userId: string, priority: ReadPriority = "auto") {
    switchTo(accountId, userId);
    if (graph) return Promise.resolve<MemoryGraph | MemoryNotReady>(graph);
    if (pending) return pending;
    const mine = generation;
    const scope = key;
    const abort = (controller = new AbortController());
    pending = readMemoryGraph(post, accountId, DEFAULT_MEMORY_FILTER, abort.signal, priority)
      .then((answer): MemoryGraph | MemoryNotReady => {
        if (abort.signal.aborted) throw new DOMException("Aborted", "AbortError");
        if (mine !== generation) return { ready: false };
        if (answer.ready) {
          graph = answer;
          startMemoryLayout(answer, scope, true);
        }
        return answer;
      })
      .finally(() => {
        if (mine === generation) pending = null;
      });
    return pending;
  }

  return {
    peek: (accountId: string, userId: string) => (key === `${accountId}:${userId}` ? graph : null),
    invalidate(accountId: string, userId: string) {
      if (key !== `${accountId}:${userId}`) return;
      controller?.abort();
      controller = null;
      graph = null;
      pending = null;
      generation += 1;
    },
    dispose(accountId: string, userId: string) {
      if (key === `${accountId}:${userId}`) switchTo("", "");
    },
    read,
    async load(accountId: string, userId: string, signal?: AbortSignal, onProgress?: (indexed: number) => void) {
      for (;;) {
        if (signal?.aborted) throw new DOMException("Aborted", "AbortError");
        const answer = await read(accountId, userId, "auto");
        if (answer.ready) return answer;
        onProgress?.(answer.indexed ?? 0);
        await abortableDelay(signal, 500);
      }
    },
  };
}
