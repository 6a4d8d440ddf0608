// The memory map's costs over a generated graph (?nodes=&edges=): the
// layout in its web worker from the start to the settled frame, and the
// frames while the camera pans across the whole graph, drawn by the map's
// WebGL renderer alone and then by the page's scene (renderer, highlight and
// labels) through its pointer handlers. The figures land in window.memoryBench.
import { createRoot } from "react-dom/client";
import { startMemoryLayout, type LayoutJob } from "@/features/memory-graph/layout/layoutJobs";
import { MEMORY_KINDS, type MemoryGraph } from "@/features/memory-graph/model/memoryKinds";
import { createGraphRenderer } from "@/features/memory-graph/view/graphRenderer";
import { fitCamera } from "@/features/memory-graph/view/graphCamera";
import { useGraphCanvas } from "@/features/memory-graph/view/useGraphCanvas";

const query = new URLSearchParams(location.search);
const NODES = Number(query.get("nodes") ?? 10_000);
const EDGES = Number(query.get("edges") ?? 30_000);
const PAN_FRAMES = 120;

// A fixed pseudo-random sequence, so that every run lays out the same graph.
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function generatedGraph(): MemoryGraph {
  const next = random(42);
  const nodes = Array.from({ length: NODES }, (_, index) => ({
    id: `n${index}`,
    kind: MEMORY_KINDS[index % MEMORY_KINDS.length],
    title: `Nodo ${index}`,
    content: null,
    projectId: null,
    href: null,
    updatedAt: "2026-12-17T00:00:00Z",
    status: null,
  }));
  // Edges mostly among near neighbours, a few across, as a team's memory clusters.
  const links = new Uint32Array(2 * EDGES);
  const edges = [];
  for (let edge = 0; edge < EDGES; edge++) {
    const source = Math.floor(next() * NODES);
    const far = next() < 0.1;
    let target = far ? Math.floor(next() * NODES) : (source + 1 + Math.floor(next() * 40)) % NODES;
    if (target === source) target = (source + 1) % NODES;
    links[2 * edge] = source;
    links[2 * edge + 1] = target;
    edges.push({ source: `n${source}`, target: `n${target}`, relation: "mentions" });
  }
  return {
    ready: true,
    nodes,
    edges,
    slots: Float64Array.from(nodes, (_, index) => index + 1),
    links,
    index: new Map(nodes.map((node, index) => [node.id, index])),
    total: NODES,
    represented: NODES,
    revision: "bench",
    accessRevision: "bench",
  };
}

const frame = () => new Promise<number>((done) => requestAnimationFrame(done));
/** Median, 95th percentile and mean. */
const medianAndP95 = (frames: number[]) => {
  const sorted = [...frames].sort((a, b) => a - b);
  const mean = frames.reduce((sum, value) => sum + value, 0) / Math.max(1, frames.length);
  return [sorted[Math.floor(sorted.length / 2)], sorted[Math.floor(sorted.length * 0.95)], mean];
};

function Stage({ graph, job }: { graph: MemoryGraph; job: LayoutJob }) {
  const scene = useGraphCanvas(graph, job, null, () => undefined, "bench");
  const fill = { position: "absolute", inset: 0, width: "100%", height: "100%" } as const;
  return (
    <div style={{ position: "relative", width: 1280, height: 720 }}>
      <canvas ref={scene.canvasRef} tabIndex={0} style={fill} />
      <canvas ref={scene.labelRef} style={{ ...fill, pointerEvents: "none" }} />
    </div>
  );
}

/** The layout's ticks in a worker of their own, one after another without the pauses: their count and median time. */
function workerTicks(graph: MemoryGraph) {
  const worker = new Worker(new URL("./ticks.worker.ts", import.meta.url), { type: "module" });
  return new Promise<{ ticks: number; tickMedianMs: number }>((done, fail) => {
    worker.onmessage = (event: MessageEvent<number[]>) => {
      worker.terminate();
      done({ ticks: event.data.length, tickMedianMs: medianAndP95(event.data)[0] });
    };
    worker.onerror = (event) => fail(new Error(event.message));
    worker.postMessage({ slots: graph.slots, links: graph.links, preserve: false });
  });
}

/** Frame times of a drag across the page's scene, one pointer move a frame, at twice the fitted zoom. */
async function scenePan(graph: MemoryGraph, job: LayoutJob) {
  const host = document.createElement("div");
  document.body.append(host);
  createRoot(host).render(<Stage graph={graph} job={job} />);
  while (!host.querySelector("canvas")) await frame();
  const canvas = host.querySelector("canvas")!;
  for (let i = 0; i < 3; i++) await frame();
  const box = canvas.getBoundingClientRect();
  const at = (x: number, y: number) => ({ clientX: box.left + x, clientY: box.top + y, pointerId: 1, bubbles: true });
  canvas.dispatchEvent(new WheelEvent("wheel", { ...at(640, 360), deltaY: -Math.log(2) / 0.002, bubbles: true }));
  canvas.dispatchEvent(new PointerEvent("pointerdown", { ...at(640, 360), button: 0, buttons: 1 }));
  const frames: number[] = [];
  let last = await frame();
  for (let index = 0; index < PAN_FRAMES; index++) {
    const x = 640 + Math.round(Math.sin((index / PAN_FRAMES) * Math.PI * 2) * 400);
    canvas.dispatchEvent(new PointerEvent("pointermove", { ...at(x, 360), buttons: 1 }));
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  canvas.dispatchEvent(new PointerEvent("pointerup", { ...at(640, 360), button: 0 }));
  return medianAndP95(frames);
}

/** Frame times of a bare WebGL 2 canvas of the same size cleared each frame: the floor of any frame here. */
async function bareFrames() {
  const canvas = document.createElement("canvas");
  canvas.style.cssText = "width: 1280px; height: 720px; display: block";
  [canvas.width, canvas.height] = [1280, 720];
  document.body.append(canvas);
  const gl = canvas.getContext("webgl2")!;
  const frames: number[] = [];
  let last = await frame();
  for (let index = 0; index < PAN_FRAMES; index++) {
    gl.clearColor(0, 0, 0, (index % 2) / 2);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  canvas.remove();
  return medianAndP95(frames);
}

async function run() {
  const graph = generatedGraph();
  const started = performance.now();
  const job = startMemoryLayout(graph, "bench", true);
  const settled = await new Promise<NonNullable<typeof job.frame>>((done, fail) => {
    const check = () => {
      if (job.error) fail(new Error(job.error));
      else if (job.frame?.settled) done(job.frame);
    };
    job.subscribe(check);
    check();
  });
  const layoutMs = performance.now() - started;

  const canvas = document.createElement("canvas");
  canvas.style.cssText = "width: 1280px; height: 720px; display: block";
  document.body.append(canvas);
  const renderer = createGraphRenderer(canvas, graph);
  renderer.positions(settled.positions);
  if (job.topology) renderer.sizes(job.topology.degrees);
  const colours = {
    groups: Array.from({ length: 7 }, () => [0.3, 0.4, 0.8] as [number, number, number]),
    edge: [0.5, 0.5, 0.5] as [number, number, number],
    accent: [0.1, 0.3, 0.9] as [number, number, number],
    impulse: [0.9, 0.5, 0.1] as [number, number, number],
  };
  const camera = fitCamera(settled.bounds, 1280, 720);
  const frames: number[] = [];
  let last = await frame();
  for (let index = 0; index < PAN_FRAMES; index++) {
    const x = camera.x + Math.sin((index / PAN_FRAMES) * Math.PI * 2) * 400;
    renderer.draw(1280, 720, 1, { ...camera, x, scale: camera.scale * 2 }, colours);
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  const [frameMedianMs, frameP95Ms, frameMeanMs] = medianAndP95(frames);
  renderer.dispose();
  canvas.remove();
  const [sceneMedianMs, sceneP95Ms, sceneMeanMs] = await scenePan(graph, job as LayoutJob);
  const [bareMedianMs, bareP95Ms] = await bareFrames();
  const { ticks, tickMedianMs } = await workerTicks(graph);
  Object.assign(window, {
    memoryBench: {
      layoutMs,
      frameMedianMs,
      frameMeanMs,
      frameP95Ms,
      sceneMedianMs,
      sceneMeanMs,
      sceneP95Ms,
      bareMedianMs,
      bareP95Ms,
      ticks,
      tickMedianMs,
      nodes: NODES,
      edges: EDGES,
    },
  });
}

run().catch((failure: unknown) => Object.assign(window, { memoryBench: { error: String(failure) } }));
