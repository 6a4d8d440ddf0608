import { memoryGroupOf, type MemoryGraph, type MemoryGroup } from "./memoryKinds";
import type { MemoryActivity } from "./graphPage";

const IMPULSE_EDGES = 160;
const IMPULSE_PERIOD_MS = 1400;
const IMPULSE_SPREAD = 0.618;
const IMPULSE_TRAIL = [0, 0.025, 0.05];

/** What the persona is using, as the map draws it: edge ends and node indexes, and how many sources show. */
export type ActivityOverlay = { edgeEnds: Uint32Array; nodes: Uint32Array; inUse: number };

export const NO_ACTIVITY: ActivityOverlay = { edgeEnds: new Uint32Array(0), nodes: new Uint32Array(0), inUse: 0 };

const edgeKey = (source: number, target: number, relation: string) => `${source}:${target}:${relation}`;

/** The graph's edges by their ends' indexes and relation, built once per graph. */
const edgeIndexes = new WeakMap<MemoryGraph, Map<string, number>>();
function edgesOf(graph: MemoryGraph) {
  let found = edgeIndexes.get(graph);
  if (!found) {
    found = new Map();
    for (let edge = 0; edge < graph.edges.length; edge++)
      found.set(edgeKey(graph.links[2 * edge], graph.links[2 * edge + 1], graph.edges[edge].relation), edge);
    edgeIndexes.set(graph, found);
  }
  return found;
}

/**
 * The sources in use that the map shows (present, of a kind in an enabled
 * group), and the activity edges of the graph whose two ends are among them.
 */
export function activityOverlay(
  graph: MemoryGraph,
  activity: MemoryActivity | null,
  groups: ReadonlySet<MemoryGroup>,
): ActivityOverlay {
  if (!activity) return NO_ACTIVITY;
  const shown = new Map<string, number>();
  for (const id of activity.sourceIds) {
    const index = graph.index.get(id);
    const kind = activity.sourceKinds[id];
    if (index !== undefined && kind && groups.has(memoryGroupOf(kind))) shown.set(id, index);
  }
  const edges = edgesOf(graph);
  const ends: number[] = [];
  for (const edge of activity.edges) {
    const source = shown.get(edge.source);
    const target = shown.get(edge.target);
    if (source === undefined || target === undefined) continue;
    if (edges.has(edgeKey(source, target, edge.relation))) ends.push(source, target);
  }
  return { edgeEnds: Uint32Array.from(ends), nodes: Uint32Array.from(shown.values()), inUse: shown.size };
}

/** The impulse points at time `t` (ms): three along each of the first 160 activity edges. */
export function impulsePoints(edgeEnds: Uint32Array, positions: Float32Array, t: number): Float32Array {
  const count = Math.min(edgeEnds.length / 2, IMPULSE_EDGES);
  const points = new Float32Array(count * IMPULSE_TRAIL.length * 2);
  for (let edge = 0; edge < count; edge++) {
    const from = edgeEnds[2 * edge];
    const to = edgeEnds[2 * edge + 1];
    const head = (t / IMPULSE_PERIOD_MS + IMPULSE_SPREAD * edge) % 1;
    IMPULSE_TRAIL.forEach((behind, k) => {
      const f = (head - behind + 1) % 1;
      const at = 2 * (edge * IMPULSE_TRAIL.length + k);
      points[at] = positions[2 * from] + (positions[2 * to] - positions[2 * from]) * f;
      points[at + 1] = positions[2 * from + 1] + (positions[2 * to + 1] - positions[2 * from + 1]) * f;
    });
  }
  return points;
}
