import { translate } from "@/platform/i18n/translator";
import { graphPageSchema, type GraphPage, type ReadyGraphPage } from "./graphPage";
import {
  MEMORY_KINDS,
  type MemoryEdge,
  type MemoryFilter,
  type MemoryGraph,
  type MemoryNode,
  type MemoryNotReady,
} from "./memoryKinds";

export type ReadPriority = "auto" | "low" | "high";
/** Sends one page request and answers the validated page. */
export type PostGraphPage = (
  body: Record<string, unknown>,
  signal: AbortSignal | undefined,
  priority: ReadPriority,
) => Promise<GraphPage>;

export function parseGraphPage(answer: unknown): GraphPage {
  return graphPageSchema.parse(answer);
}

/** Waits ms; an abort rejects at once with an "AbortError". */
export function abortableDelay(signal: AbortSignal | undefined, ms = 500): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(new DOMException("Aborted", "AbortError"));
    const timer = setTimeout(() => {
      signal?.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(new DOMException("Aborted", "AbortError"));
    };
    signal?.addEventListener("abort", onAbort, { once: true });
  });
}

/** Gathers node and edge pages into one compact graph. */
class GraphBuilder {
  nodes: MemoryNode[] = [];
  edges: MemoryEdge[] = [];
  slots: number[] = [];
  links: number[] = [];
  index = new Map<string, number>();
  bySlot = new Map<number, number>();

  addNodes(page: ReadyGraphPage) {
    for (const [slot, id, kind, title] of page.nodes) {
      if (this.bySlot.has(slot) || this.index.has(id)) throw new Error(translate("memoryGraph.duplicateNode"));
      const at = this.nodes.length;
      this.bySlot.set(slot, at);
      this.index.set(id, at);
      this.slots.push(slot);
      this.nodes.push({ id, kind, title, content: null, projectId: null, href: null, updatedAt: "", status: null });
    }
  }

  addEdges(page: ReadyGraphPage) {
    for (const [sourceSlot, targetSlot, relation] of page.edges) {
      const source = this.bySlot.get(sourceSlot);
      const target = this.bySlot.get(targetSlot);
      if (source === undefined || target === undefined) throw new Error(translate("memoryGraph.unauthorisedEdge"));
      this.links.push(source, target);
      this.edges.push({ source: this.nodes[source].id, target: this.nodes[target].id, relation });
    }
  }

  graph(first: ReadyGraphPage): MemoryGraph {
    return {
      ready: true,
      nodes: this.nodes,
      edges: this.edges,
      slots: Float64Array.from(this.slots),
      links: Uint32Array.from(this.links),
      index: this.index,
      total: first.total,
      represented: this.nodes.length,
      revision: first.revision,
      accessRevision: first.accessRevision,
    };
  }
}

/** One complete read of the graph for a filter: every node page, then every edge page, of one revision. */
export async function readMemoryGraph(
  post: PostGraphPage,
  accountId: string,
  filter: MemoryFilter,
  signal?: AbortSignal,
  priority: ReadPriority = "auto",
  onProgress?: (nodes: number) => void,
): Promise<MemoryGraph | MemoryNotReady> {
  const allKinds = MEMORY_KINDS.every((kind) => filter.kinds.includes(kind));
  const base = {
    p_account_id: accountId,
    p_kinds: allKinds ? null : [...filter.kinds],
    p_query: filter.query,
    p_focus: filter.focus,
    p_ids: filter.ids ? [...filter.ids] : null,
  };
  const first = await post(base, signal, priority);
  if (!first.ready) return first;
  const pinned = { ...base, p_revision: first.revision, p_access: first.accessRevision };
  const builder = new GraphBuilder();
  builder.addNodes(first);
  onProgress?.(builder.nodes.length);
  let nextNode = first.nextNode;
  while (nextNode !== null) {
    const page = await post({ ...pinned, p_phase: "nodes", p_after: nextNode }, signal, priority);
    if (!page.ready) return page;
    builder.addNodes(page);
    onProgress?.(builder.nodes.length);
    nextNode = page.nextNode;
  }
  builder.addEdges(first);
  let nextEdge = first.nextEdge;
  while (nextEdge !== null) {
    const page = await post({ ...pinned, p_phase: "edges", p_after: nextEdge }, signal, priority);
    if (!page.ready) return page;
    builder.addEdges(page);
    nextEdge = page.nextEdge;
  }
  return builder.graph(first);
}

/** Reads until the graph is ready, reporting how much is indexed and waiting 500 ms between tries. */
export async function pollMemoryGraph(
  post: PostGraphPage,
  accountId: string,
  filter: MemoryFilter,
  signal?: AbortSignal,
  onProgress?: (indexed: number) => void,
): Promise<MemoryGraph> {
  for (;;) {
    if (signal?.aborted) throw new DOMException("Aborted", "AbortError");
    const answer = await readMemoryGraph(post, accountId, filter, signal, "auto", onProgress);
    if (answer.ready) return answer;
    onProgress?.(answer.indexed ?? 0);
    await abortableDelay(signal, 500);
  }
}
