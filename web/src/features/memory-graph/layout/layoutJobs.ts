import { useEffect, useState } from "react";
import type { MemoryGraph } from "../model/memoryKinds";
import type { LayoutFrame, LayoutTopology } from "./buildLayout";

// Layout jobs: one worker per graph, grouped per account and user, with at
// most one root job (the default graph's) whose positions later jobs start from.

const MAX_ENTRIES = 8;
const MAX_WEIGHT = 2_000_000;

export type LayoutJob = {
  graph: MemoryGraph;
  readonly frame: LayoutFrame | null;
  readonly topology: LayoutTopology | null;
  readonly error: string | null;
  subscribe(listener: () => void): () => void;
  dispose(): void;
};

type Job = LayoutJob & { subscribers: number };
type Scope = { root: Job | null; entries: Job[] };

const scopes = new Map<string, Scope>();
const jobsByGraph = new WeakMap<MemoryGraph, Job>();

export type WorkerFactory = () => Worker;
let makeWorker: WorkerFactory = () =>
  new Worker(new URL("./memory-global-layout.worker.ts", import.meta.url), { type: "module" });

/** Tests run the layout in place of a browser worker. */
export function useLayoutWorkerFactory(factory: WorkerFactory) {
  makeWorker = factory;
}

function createJob(graph: MemoryGraph, previous: Job | null, preserve: boolean, onEnd: (job: Job) => void): Job {
  const listeners = new Set<() => void>();
  let worker: Worker | null = makeWorker();
  const state = {
    frame: null as LayoutFrame | null,
    topology: null as LayoutTopology | null,
    error: null as string | null,
  };
  const notify = () => listeners.forEach((listener) => listener());
  const stop = () => {
    worker?.terminate();
    worker = null;
  };
  const job: Job = {
    graph,
    subscribers: 0,
    get frame() {
      return state.frame;
    },
    get topology() {
      return state.topology;
    },
    get error() {
      return state.error;
    },
    subscribe(listener) {
      listeners.add(listener);
      job.subscribers += 1;
      return () => {
        if (listeners.delete(listener)) job.subscribers -= 1;
      };
    },
    dispose() {
      stop();
      listeners.clear();
      job.subscribers = 0;
      onEnd(job);
    },
  };
  worker.onmessage = (
    event: MessageEvent<{ type: "topology"; value: LayoutTopology } | { type: "frame"; value: LayoutFrame }>,
  ) => {
    if (event.data.type === "topology") state.topology = event.data.value;
    else {
      state.frame = event.data.value;
      if (state.frame.settled) stop();
    }
    notify();
  };
  worker.onerror = (event) => {
    state.error = event.message || "Layout failed";
    stop();
    notify();
  };
  const previousFrame = previous?.frame ?? null;
  worker.postMessage({
    slots: graph.slots.slice(),
    links: graph.links.slice(),
    previousSlots: previousFrame ? previous!.graph.slots.slice() : undefined,
    previousPositions: previousFrame ? previousFrame.positions.slice() : undefined,
    preserve,
  });
  return job;
}

function scopeOf(name: string): Scope {
  let scope = scopes.get(name);
  if (!scope) scopes.set(name, (scope = { root: null, entries: [] }));
  return scope;
}

/** The graph's layout job, started when there is none. */
export function startMemoryLayout(graph: MemoryGraph, scopeName: string, isRoot: boolean): LayoutJob {
  const existing = jobsByGraph.get(graph);
  if (existing) return existing;
  const scope = scopeOf(scopeName);
  const job = createJob(graph, scope.root, !isRoot, (ended) => {
    scope.entries = scope.entries.filter((entry) => entry !== ended);
    if (scope.root === ended) scope.root = null;
    jobsByGraph.delete(ended.graph);
  });
  jobsByGraph.set(graph, job);
  if (isRoot) {
    const old = scope.root;
    scope.root = job;
    old?.dispose();
  }
  scope.entries.push(job);
  let weight = scope.entries.reduce((sum, entry) => sum + entry.graph.nodes.length + entry.graph.links.length, 0);
  for (const entry of [...scope.entries]) {
    if (scope.entries.length <= MAX_ENTRIES && weight <= MAX_WEIGHT) break;
    if (entry === scope.root || entry === job || entry.subscribers > 0) continue;
    weight -= entry.graph.nodes.length + entry.graph.links.length;
    entry.dispose();
  }
  return job;
}

export function disposeMemoryLayouts(scopeName: string) {
  const scope = scopes.get(scopeName);
  if (!scope) return;
  for (const entry of [...scope.entries]) entry.dispose();
  scopes.delete(scopeName);
}

export type Neighbour = { node: number; relation: string; incoming: boolean };

/** A node's neighbours, read lazily from the topology. */
export function memoryNeighbours(graph: MemoryGraph, nodeId: string | null, topology: LayoutTopology | null) {
  const node = nodeId === null ? undefined : graph.index.get(nodeId);
  if (node === undefined || !topology)
    return {
      length: 0,
      at: (): Neighbour => {
        throw new RangeError("Missing neighbour");
      },
    };
  const start = topology.offsets[node];
  const length = topology.offsets[node + 1] - start;
  return {
    length,
    at(i: number): Neighbour {
      if (i < 0 || i >= length) throw new RangeError("Missing neighbour");
      const edge = topology.edgeIds[start + i];
      return {
        node: topology.neighbours[start + i],
        relation: graph.edges[edge].relation,
        incoming: graph.links[2 * edge + 1] === node,
      };
    },
  };
}

/** The job of the graph, followed: its latest frame, topology and error. */
export function useLayoutJob(graph: MemoryGraph | null, scopeName: string) {
  const [, setVersion] = useState(0);
  const job = graph && graph.revision !== "" ? startMemoryLayout(graph, scopeName, false) : null;
  useEffect(() => (job ? job.subscribe(() => setVersion((v) => v + 1)) : undefined), [job]);
  return job;
}
