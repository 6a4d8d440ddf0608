import { createForceSimulation } from "./forceSimulation";

// The layout of the memory graph, computed in a worker: the adjacency
// ("topology") once, then frames of positions while a force simulation
// settles. Above FULL_LIMIT nodes only the best connected nodes are
// simulated and the others are placed around them.

export const FULL_LIMIT = 20_000;
const ANCHOR_LIMIT = 12_000;
const LINK_LIMIT = 120_000;
const MAX_TICKS = 180;
const ALPHA_MIN = 0.008;
const LABEL_COUNT = 128;
const GOLDEN = Math.PI * (3 - Math.sqrt(5));

export type LayoutInput = {
  slots: Float64Array;
  links: Uint32Array;
  previousSlots?: Float64Array;
  previousPositions?: Float32Array;
  preserve: boolean;
};

export type LayoutTopology = {
  degrees: Uint32Array;
  offsets: Uint32Array;
  neighbours: Uint32Array;
  edgeIds: Uint32Array;
  labels: Uint32Array;
};

export type LayoutFrame = {
  positions: Float32Array;
  bins: Uint32Array;
  binOffsets: Uint32Array;
  grid: number;
  bounds: [number, number, number, number];
  settled: boolean;
};

export function buildTopology(nodeCount: number, links: Uint32Array): LayoutTopology {
  const degrees = new Uint32Array(nodeCount);
  for (const end of links) degrees[end] += 1;
  const offsets = new Uint32Array(nodeCount + 1);
  for (let i = 0; i < nodeCount; i++) offsets[i + 1] = offsets[i] + degrees[i];
  const fill = offsets.slice(0, nodeCount);
  const neighbours = new Uint32Array(links.length);
  const edgeIds = new Uint32Array(links.length);
  for (let k = 0; k < links.length / 2; k++) {
    const a = links[2 * k];
    const b = links[2 * k + 1];
    neighbours[fill[a]] = b;
    edgeIds[fill[a]++] = k;
    neighbours[fill[b]] = a;
    edgeIds[fill[b]++] = k;
  }
  const order = byDegree(
    degrees,
    Array.from({ length: nodeCount }, (_, i) => i),
  );
  return { degrees, offsets, neighbours, edgeIds, labels: Uint32Array.from(order.slice(0, LABEL_COUNT)) };
}

function byDegree(degrees: Uint32Array, nodes: number[]): number[] {
  return nodes.sort((a, b) => degrees[b] - degrees[a] || a - b);
}

/** The previous position of each node whose slot was laid out before (NaN where none). */
function carriedPositions(input: LayoutInput): { positions: Float32Array; matched: number } {
  const n = input.slots.length;
  const positions = new Float32Array(2 * n).fill(Number.NaN);
  const before = input.previousSlots;
  const previous = input.previousPositions;
  let matched = 0;
  if (!before || !previous) return { positions, matched };
  for (let i = 0, j = 0; i < n && j < before.length;) {
    if (input.slots[i] === before[j]) {
      positions[2 * i] = previous[2 * j];
      positions[2 * i + 1] = previous[2 * j + 1];
      matched += 1;
      i += 1;
      j += 1;
    } else if (input.slots[i] < before[j]) i += 1;
    else j += 1;
  }
  return { positions, matched };
}

function spiral(index: number, step: number, offset: number): [number, number] {
  const radius = step * Math.sqrt(index + offset);
  return [Math.cos(index * GOLDEN) * radius, Math.sin(index * GOLDEN) * radius];
}

export function gridSize(nodeCount: number): number {
  return Math.max(8, Math.min(512, Math.ceil(Math.sqrt(nodeCount / 8))));
}

/** Bounds, grid and the node indexes sorted by grid cell. */
export function frameOf(positions: Float32Array, settled: boolean): LayoutFrame {
  const n = positions.length / 2;
  const grid = gridSize(n);
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (let i = 0; i < n; i++) {
    x0 = Math.min(x0, positions[2 * i]);
    x1 = Math.max(x1, positions[2 * i]);
    y0 = Math.min(y0, positions[2 * i + 1]);
    y1 = Math.max(y1, positions[2 * i + 1]);
  }
  if (!n) [x0, y0, x1, y1] = [-1, -1, 1, 1];
  const cells = new Uint32Array(n);
  const binOffsets = new Uint32Array(grid * grid + 1);
  for (let i = 0; i < n; i++) {
    const column = Math.min(grid - 1, Math.floor(((positions[2 * i] - x0) / Math.max(1, x1 - x0)) * grid));
    const row = Math.min(grid - 1, Math.floor(((positions[2 * i + 1] - y0) / Math.max(1, y1 - y0)) * grid));
    cells[i] = row * grid + column;
    binOffsets[cells[i] + 1] += 1;
  }
  for (let c = 0; c < grid * grid; c++) binOffsets[c + 1] += binOffsets[c];
  const fill = binOffsets.slice(0, grid * grid);
  const bins = new Uint32Array(n);
  for (let i = 0; i < n; i++) bins[fill[cells[i]]++] = i;
  return { positions, bins, binOffsets, grid, bounds: [x0, y0, x1, y1], settled };
}

/** Which nodes are simulated, and for the others their anchor and ordinal (simplified path only). */
function simulatedSet(n: number, topology: LayoutTopology) {
  const anchor = new Int32Array(n).fill(-1);
  const ordinal = new Uint32Array(n);
  if (n <= FULL_LIMIT) {
    const all = Array.from({ length: n }, (_, i) => i);
    all.forEach((i) => (anchor[i] = i));
    return { simulated: all, anchor, ordinal };
  }
  const candidates = byDegree(
    topology.degrees,
    Array.from({ length: n }, (_, i) => i).filter((i) => topology.degrees[i] > 1),
  ).slice(0, ANCHOR_LIMIT);
  const queue = [...candidates];
  for (const node of candidates) anchor[node] = node;
  for (let head = 0; head < queue.length; head++) {
    const node = queue[head];
    for (let e = topology.offsets[node]; e < topology.offsets[node + 1]; e++) {
      const next = topology.neighbours[e];
      if (anchor[next] === -1) {
        anchor[next] = anchor[node];
        queue.push(next);
      }
    }
  }
  const counts = new Map<number, number>();
  for (let i = 0; i < n; i++) {
    if (anchor[i] < 0) continue;
    const count = counts.get(anchor[i]) ?? 0;
    ordinal[i] = count;
    counts.set(anchor[i], count + 1);
  }
  return { simulated: candidates, anchor, ordinal };
}

/** A layout being computed: its topology at once, then frames as `advance` runs ticks. */
export function createLayout(input: LayoutInput) {
  const n = input.slots.length;
  const topology = buildTopology(n, input.links);
  const carried = carriedPositions(input);
  const complete = input.preserve && n > 0 && carried.matched === n;
  const { simulated, anchor, ordinal } = simulatedSet(n, topology);
  const simulatedIndex = new Map(simulated.map((node, d) => [node, d]));
  const start = new Float64Array(2 * simulated.length);
  simulated.forEach((node, d) => {
    const known = !Number.isNaN(carried.positions[2 * node]);
    const [x, y] = known ? [carried.positions[2 * node], carried.positions[2 * node + 1]] : spiral(d, 12, 0.5);
    start[2 * d] = x;
    start[2 * d + 1] = y;
  });
  const simLinks: number[] = [];
  const seen = new Set<number>();
  for (let k = 0; k < input.links.length / 2 && simLinks.length / 2 < (n > FULL_LIMIT ? LINK_LIMIT : Infinity); k++) {
    const a = simulatedIndex.get(anchor[input.links[2 * k]]);
    const b = simulatedIndex.get(anchor[input.links[2 * k + 1]]);
    if (a === undefined || b === undefined || a === b) continue;
    if (n > FULL_LIMIT) {
      const key = Math.min(a, b) * simulated.length + Math.max(a, b);
      if (seen.has(key)) continue;
      seen.add(key);
    }
    simLinks.push(a, b);
  }
  const simulation = createForceSimulation(start, Uint32Array.from(simLinks), {
    alpha: carried.matched > 0 ? 0.25 : 1,
    alphaDecay: 0.035,
    velocityDecay: 0.38,
    charge: { strength: -55, theta: 0.95, distanceMax: 1600 },
    linkDistance: 42,
    centring: 0.006,
  });
  const { bodies } = simulation;
  let ticks = 0;
  let settled = complete || n === 0 || simulated.length === 0;

  function positions(): Float32Array {
    if (complete) return Float32Array.from(carried.positions);
    const out = new Float32Array(2 * n);
    for (let i = 0; i < n; i++) {
      let x: number;
      let y: number;
      const own = simulatedIndex.get(i);
      if (own !== undefined) [x, y] = [bodies.x[own], bodies.y[own]];
      else if (anchor[i] < 0) [x, y] = spiral(i, 11, 1);
      else {
        const base = simulatedIndex.get(anchor[i])!;
        const angle = ordinal[i] * GOLDEN;
        const radius = 12 + 5 * Math.sqrt(ordinal[i]);
        [x, y] = [bodies.x[base] + Math.cos(angle) * radius, bodies.y[base] + Math.sin(angle) * radius];
      }
      out[2 * i] = x;
      out[2 * i + 1] = y;
    }
    return out;
  }

  return {
    topology,
    get settled() {
      return settled;
    },
    /** Runs ticks until the budget (ms) is spent or the layout settles. */
    advance(budgetMs: number, now: () => number = () => performance.now()) {
      const until = now() + budgetMs;
      while (!settled && now() < until) {
        simulation.tick();
        ticks += 1;
        if (simulation.alpha < ALPHA_MIN || ticks >= MAX_TICKS) settled = true;
      }
    },
    frame: () => frameOf(positions(), settled),
  };
}
