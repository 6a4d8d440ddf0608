// The cards waiting to fly and those in the air. Each record is handled once
// (the last 1000 ids are remembered); an edge seen again within 2.5 s is
// dropped; waiting edges of the same kind, source and target merge into one
// card with a count; at most 40 wait and 5 fly; a card takes off 220 ms after
// the waiting list last changed; the waiting list is forgotten after 5 s with
// nothing new.
import type { FlowEdge, FlowEnd, FlowKind } from "./flowEdges";

export type Flight = { id: number; kind: FlowKind; source: FlowEnd; target: FlowEnd; count: number };

export const FLOW_LIMITS = {
  rememberedIds: 1000,
  repeatMs: 2500,
  waiting: 40,
  flying: 5,
  takeOffMs: 220,
  forgetMs: 5000,
} as const;

const endKey = (end: FlowEnd) => `${end.kind}:${end.id}`;
const routeKey = (edge: Pick<FlowEdge, "kind" | "source" | "target">) =>
  `${edge.kind}|${endKey(edge.source)}|${endKey(edge.target)}`;

export type FlowQueue = ReturnType<typeof createFlowQueue>;

export function createFlowQueue(onFlights: (flights: readonly Flight[]) => void, clock: () => number = Date.now) {
  const seenIds = new Set<string>();
  const recentEdges = new Map<string, number>();
  let waiting: Flight[] = [];
  let flying: Flight[] = [];
  let nextId = 1;
  let takeOff: ReturnType<typeof setTimeout> | null = null;
  let forget: ReturnType<typeof setTimeout> | null = null;

  const stop = (timer: ReturnType<typeof setTimeout> | null) => timer !== null && clearTimeout(timer);
  const launch = () => {
    takeOff = null;
    const room = FLOW_LIMITS.flying - flying.length;
    if (room <= 0 || waiting.length === 0) return;
    flying = [...flying, ...waiting.slice(0, room)];
    waiting = waiting.slice(room);
    onFlights(flying);
    if (waiting.length) schedule();
  };
  const schedule = () => {
    stop(takeOff);
    takeOff = setTimeout(launch, FLOW_LIMITS.takeOffMs);
  };

  return {
    /** Takes a record's id once; false when it was handled already. */
    claim(recordId: string): boolean {
      if (seenIds.has(recordId)) return false;
      seenIds.add(recordId);
      if (seenIds.size > FLOW_LIMITS.rememberedIds) seenIds.delete(seenIds.values().next().value!);
      return true;
    },
    add(edges: readonly FlowEdge[]) {
      const now = clock();
      for (const [key, at] of recentEdges) if (now - at >= FLOW_LIMITS.repeatMs) recentEdges.delete(key);
      let changed = false;
      for (const edge of edges) {
        const identity = `${edge.subject}|${routeKey(edge)}`;
        if (recentEdges.has(identity)) continue;
        recentEdges.set(identity, now);
        const route = routeKey(edge);
        const same = waiting.find((flight) => routeKey(flight) === route);
        if (same) same.count += 1;
        else if (waiting.length < FLOW_LIMITS.waiting) {
          waiting.push({ id: nextId++, kind: edge.kind, source: edge.source, target: edge.target, count: 1 });
        } else continue;
        changed = true;
      }
      if (!changed) return;
      schedule();
      stop(forget);
      forget = setTimeout(() => {
        waiting = [];
        forget = null;
      }, FLOW_LIMITS.forgetMs);
    },
    /** A card arrived (or could not fly); the next waiting one may take off. */
    landed(id: number) {
      flying = flying.filter((flight) => flight.id !== id);
      onFlights(flying);
      if (waiting.length) schedule();
    },
    /** The page was hidden: nothing waits or flies any more. */
    clear() {
      stop(takeOff);
      stop(forget);
      takeOff = forget = null;
      waiting = [];
      flying = [];
      recentEdges.clear();
      onFlights(flying);
    },
    waitingCount: () => waiting.length,
  };
}
