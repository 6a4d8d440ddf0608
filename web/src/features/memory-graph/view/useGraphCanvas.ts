import { useCallback, useEffect, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import type { LayoutFrame, LayoutTopology } from "../layout/buildLayout";
import type { LayoutJob } from "../layout/layoutJobs";
import type { MemoryGraph } from "../model/memoryKinds";
import { fitCamera, hitNode, zoomAbout, zoomPercent } from "./graphCamera";
import { readGraphColours } from "./graphColours";
import { impulsePoints, NO_ACTIVITY, type ActivityOverlay } from "../model/memoryActivity";
import { createGraphRenderer, type Camera, type GraphColours, type GraphRenderer } from "./graphRenderer";

const ZOOM_STEP = 1.4;
const DRAG_THRESHOLD = 4;
const ZOOM_MS = 300;
const MAX_LABELS = 60;
const GRID_LABELS = 256;
const NO_IMPULSES = new Float32Array(0);
const savedCameras = new Map<string, { camera: Camera; base: number; touched: boolean }>();

type Highlight = { edges: Uint32Array; nodes: Uint32Array };

/** The canvas colours of the page's theme, and the label inks. */
function readColours(canvas: HTMLCanvasElement, labels: HTMLCanvasElement) {
  const style = getComputedStyle(labels);
  return {
    graph: readGraphColours(canvas),
    labels: { text: style.color, box: style.backgroundColor || "rgba(255,255,255,0.85)" },
  };
}

/** The hovered (else selected) node, its incident edges and its neighbours. */
function highlightOf(node: number | null, topology: LayoutTopology | null, links: Uint32Array): Highlight {
  if (node === null || !topology) return { edges: new Uint32Array(0), nodes: new Uint32Array(0) };
  const start = topology.offsets[node];
  const end = topology.offsets[node + 1];
  const edges = new Uint32Array(2 * (end - start));
  const nodes = new Uint32Array(end - start + 1);
  nodes[0] = node;
  for (let i = start; i < end; i++) {
    const edge = topology.edgeIds[i];
    edges[2 * (i - start)] = links[2 * edge];
    edges[2 * (i - start) + 1] = links[2 * edge + 1];
    nodes[i - start + 1] = topology.neighbours[i];
  }
  return { edges, nodes };
}

/** Label texts and their widths, measured once per graph (the font never changes). */
const labelTexts = new WeakMap<MemoryGraph, Map<number, { text: string; width: number }>>();
function labelOf(context: CanvasRenderingContext2D, graph: MemoryGraph, node: number) {
  let texts = labelTexts.get(graph);
  if (!texts) labelTexts.set(graph, (texts = new Map()));
  let label = texts.get(node);
  if (!label) {
    const text = graph.nodes[node].title.replace(/\s+/g, " ").slice(0, 48);
    label = { text, width: text ? context.measureText(text).width + 10 : 0 };
    texts.set(node, label);
  }
  return label;
}

/** Up to GRID_LABELS nodes of the grid cells the view shows, row by row. */
function nodesInView(frame: LayoutFrame, camera: Camera, width: number, height: number): number[] {
  const [x0, y0, x1, y1] = frame.bounds;
  const cell = (value: number, low: number, high: number) =>
    Math.min(frame.grid - 1, Math.max(0, Math.floor(((value - low) / Math.max(1, high - low)) * frame.grid)));
  const [left, right] = [cell(-camera.x / camera.scale, x0, x1), cell((width - camera.x) / camera.scale, x0, x1)];
  const [top, bottom] = [cell(-camera.y / camera.scale, y0, y1), cell((height - camera.y) / camera.scale, y0, y1)];
  const found: number[] = [];
  for (let row = top; row <= bottom; row++)
    for (let column = left; column <= right; column++) {
      const at = row * frame.grid + column;
      for (let k = frame.binOffsets[at]; k < frame.binOffsets[at + 1]; k++) {
        if (found.length >= GRID_LABELS) return found;
        found.push(frame.bins[k]);
      }
    }
  return found;
}

type LabelInk = { text: string; box: string };

function drawLabels(
  canvas: HTMLCanvasElement,
  graph: MemoryGraph,
  frame: LayoutFrame,
  topology: LayoutTopology | null,
  view: { camera: Camera; base: number },
  size: { width: number; height: number; ratio: number },
  ink: LabelInk,
  extra: Array<number | null>,
) {
  const context = canvas.getContext("2d");
  if (!context) return;
  const { camera } = view;
  context.setTransform(size.ratio, 0, 0, size.ratio, 0, 0);
  context.clearRect(0, 0, size.width, size.height);
  context.font = "12px system-ui, sans-serif";
  context.textAlign = "center";
  context.textBaseline = "middle";
  const placed: Array<{ x: number; y: number; w: number }> = [];
  const candidates = [
    ...extra.filter((node): node is number => node !== null),
    ...(topology?.labels ?? []),
    ...(camera.scale > 2 * view.base ? nodesInView(frame, camera, size.width, size.height) : []),
  ];
  for (const node of candidates) {
    if (placed.length >= MAX_LABELS) break;
    const x = frame.positions[2 * node] * camera.scale + camera.x;
    const y = frame.positions[2 * node + 1] * camera.scale + camera.y + 14;
    if (x < 0 || y < 0 || x > size.width || y > size.height) continue;
    const { text, width: w } = labelOf(context, graph, node);
    if (!text) continue;
    if (placed.some((other) => Math.abs(other.y - y) < 19 && Math.abs(other.x - x) < (other.w + w) / 2)) continue;
    placed.push({ x, y, w });
    context.fillStyle = ink.box;
    context.fillRect(x - w / 2, y - 9, w, 18);
    context.fillStyle = ink.text;
    context.fillText(text, x, y);
  }
}

/** The graph scene on the page's two canvases: camera, input, highlight and labels. */
export function useGraphCanvas(
  graph: MemoryGraph,
  job: LayoutJob | null,
  selectedId: string | null,
  onSelect: (id: string | null) => void,
  viewKey: string,
  activity: { overlay: ActivityOverlay; impulses: boolean } = { overlay: NO_ACTIVITY, impulses: false },
) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const labelRef = useRef<HTMLCanvasElement | null>(null);
  const rendererRef = useRef<GraphRenderer | null>(null);
  const view = useRef({ camera: { x: 0, y: 0, scale: 1 } as Camera, base: 1, touched: false });
  const hovered = useRef<number | null>(null);
  const highlight = useRef<{ node: number | null; topology: LayoutTopology | null; value: Highlight } | null>(null);
  const colours = useRef<{ graph: GraphColours; labels: LabelInk } | null>(null);
  const animation = useRef<number | null>(null);
  const [zoom, setZoom] = useState("100");
  const zoomShown = useRef("100");
  const [error, setError] = useState<string | null>(null);
  const [contextVersion, setContextVersion] = useState(0);
  const frame = job?.frame ?? null;
  const topology = job?.topology ?? null;
  const selected = selectedId === null ? null : (graph.index.get(selectedId) ?? null);

  const size = useCallback(() => {
    const canvas = canvasRef.current;
    const width = Math.max(1, canvas?.clientWidth ?? 1);
    const height = Math.max(1, canvas?.clientHeight ?? 1);
    return { width, height, ratio: Math.min(2, window.devicePixelRatio || 1) };
  }, []);

  const draw = useCallback(() => {
    const renderer = rendererRef.current;
    const canvas = canvasRef.current;
    const labels = labelRef.current;
    if (!renderer || !canvas || !labels || !frame) return;
    const { width, height, ratio } = size();
    if (!view.current.touched) {
      const fit = fitCamera(frame.bounds, width, height);
      view.current = { camera: fit, base: fit.scale, touched: false };
    }
    const node = hovered.current ?? selected;
    if (highlight.current?.node !== node || highlight.current.topology !== topology)
      highlight.current = { node, topology, value: highlightOf(node, topology, graph.links) };
    renderer.focus(highlight.current.value.edges, highlight.current.value.nodes);
    renderer.activity(activity.overlay.edgeEnds, activity.overlay.nodes);
    renderer.impulses(
      impulsesRunning.current
        ? impulsePoints(activity.overlay.edgeEnds, frame.positions, performance.now())
        : NO_IMPULSES,
    );
    colours.current ??= readColours(canvas, labels);
    renderer.draw(width, height, ratio, view.current.camera, colours.current.graph);
    if (labels.width !== Math.round(width * ratio)) labels.width = Math.round(width * ratio);
    if (labels.height !== Math.round(height * ratio)) labels.height = Math.round(height * ratio);
    drawLabels(labels, graph, frame, topology, view.current, { width, height, ratio }, colours.current.labels, [
      hovered.current,
      selected,
    ]);
    // The indicator changes only with the scale: a pan renders nothing in React.
    const percent = zoomPercent(view.current.camera.scale, view.current.base);
    if (percent !== zoomShown.current) setZoom((zoomShown.current = percent));
    savedCameras.set(viewKey, { ...view.current });
  }, [frame, topology, graph, selected, size, viewKey, activity.overlay]);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    let renderer: GraphRenderer;
    try {
      renderer = createGraphRenderer(canvas, graph);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
      return;
    }
    setError(null);
    rendererRef.current = renderer;
    const saved = savedCameras.get(viewKey);
    view.current = saved ? { ...saved } : { camera: { x: 0, y: 0, scale: 1 }, base: 1, touched: false };
    const onLost = (event: Event) => {
      event.preventDefault();
      setError(translate("memoryGraph.contextLost"));
    };
    const onRestored = () => setContextVersion((value) => value + 1);
    canvas.addEventListener("webglcontextlost", onLost);
    canvas.addEventListener("webglcontextrestored", onRestored);
    return () => {
      canvas.removeEventListener("webglcontextlost", onLost);
      canvas.removeEventListener("webglcontextrestored", onRestored);
      renderer.dispose();
      rendererRef.current = null;
    };
  }, [graph, viewKey, contextVersion]);

  useEffect(() => {
    const renderer = rendererRef.current;
    if (!renderer || !frame) return;
    renderer.positions(frame.positions);
    if (topology) renderer.sizes(topology.degrees);
    draw();
  }, [frame, topology, draw]);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const observer = new ResizeObserver(() => draw());
    observer.observe(canvas);
    return () => observer.disconnect();
  }, [draw]);

  // The colours are read again when the theme changes.
  useEffect(() => {
    const observer = new MutationObserver(() => {
      colours.current = null;
      draw();
    });
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "class"] });
    return () => observer.disconnect();
  }, [draw]);

  // Impulses run while the persona works, unless paused or the user asks for reduced motion.
  const impulsesRunning = useRef(false);
  const reducedMotion = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
  const running = activity.impulses && !reducedMotion && activity.overlay.edgeEnds.length > 0;
  useEffect(() => {
    impulsesRunning.current = running;
    if (!running) return void draw();
    let handle = requestAnimationFrame(function step() {
      draw();
      handle = requestAnimationFrame(step);
    });
    return () => {
      cancelAnimationFrame(handle);
      impulsesRunning.current = false;
    };
  }, [running, draw]);

  const setCamera = useCallback(
    (camera: Camera, animate: boolean) => {
      if (animation.current !== null) cancelAnimationFrame(animation.current);
      animation.current = null;
      view.current.touched = true;
      const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
      if (!animate || reduced) {
        view.current.camera = camera;
        draw();
        return;
      }
      const from = view.current.camera;
      const started = performance.now();
      const step = (now: number) => {
        const t = Math.min(1, (now - started) / ZOOM_MS);
        const eased = 1 - (1 - t) ** 3;
        view.current.camera = {
          x: from.x + (camera.x - from.x) * eased,
          y: from.y + (camera.y - from.y) * eased,
          scale: from.scale + (camera.scale - from.scale) * eased,
        };
        draw();
        animation.current = t < 1 ? requestAnimationFrame(step) : null;
      };
      animation.current = requestAnimationFrame(step);
    },
    [draw],
  );

  const zoomBy = useCallback(
    (factor: number, anchor?: { x: number; y: number }, animate = true) => {
      const { width, height } = size();
      const point = anchor ?? { x: width / 2, y: height / 2 };
      setCamera(zoomAbout(view.current.camera, factor, point.x, point.y), animate);
    },
    [setCamera, size],
  );

  const fit = useCallback(() => {
    view.current.touched = false;
    draw();
  }, [draw]);

  // Pointer, wheel and keys.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    let press: { x: number; y: number; camera: Camera; moved: boolean } | null = null;
    const local = (event: PointerEvent | WheelEvent) => {
      const box = canvas.getBoundingClientRect();
      return { x: event.clientX - box.left, y: event.clientY - box.top };
    };
    const onDown = (event: PointerEvent) => {
      if (event.button !== 0) return;
      canvas.setPointerCapture(event.pointerId);
      press = { ...local(event), camera: view.current.camera, moved: false };
    };
    const onMove = (event: PointerEvent) => {
      const point = local(event);
      if (press) {
        const dx = point.x - press.x;
        const dy = point.y - press.y;
        if (!press.moved && Math.hypot(dx, dy) <= DRAG_THRESHOLD) return;
        press.moved = true;
        setCamera({ ...press.camera, x: press.camera.x + dx, y: press.camera.y + dy }, false);
        return;
      }
      if (!frame) return;
      const node = hitNode(frame, view.current.camera, point.x, point.y);
      canvas.style.cursor = node === null ? "grab" : "pointer";
      if (node !== hovered.current) {
        hovered.current = node;
        draw();
      }
    };
    const onUp = (event: PointerEvent) => {
      if (press && !press.moved && frame) {
        const point = local(event);
        const node = hitNode(frame, view.current.camera, point.x, point.y);
        onSelect(node === null ? null : graph.nodes[node].id);
      }
      press = null;
    };
    const onLeave = () => {
      if (hovered.current !== null) {
        hovered.current = null;
        draw();
      }
    };
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const k = event.deltaMode === 1 ? 0.05 : event.deltaMode === 2 ? 0.8 : 0.002;
      zoomBy(Math.exp(-event.deltaY * k), local(event), false);
    };
    const onKey = (event: KeyboardEvent) => {
      const pan = { ArrowLeft: [70, 0], ArrowRight: [-70, 0], ArrowUp: [0, 70], ArrowDown: [0, -70] }[event.key];
      if (event.key === "+" || event.key === "=") zoomBy(ZOOM_STEP);
      else if (event.key === "-") zoomBy(1 / ZOOM_STEP);
      else if (event.key === "Home") fit();
      else if (pan) {
        const camera = view.current.camera;
        setCamera({ ...camera, x: camera.x + pan[0], y: camera.y + pan[1] }, false);
      } else return;
      event.preventDefault();
    };
    canvas.addEventListener("pointerdown", onDown);
    canvas.addEventListener("pointermove", onMove);
    canvas.addEventListener("pointerup", onUp);
    canvas.addEventListener("pointerleave", onLeave);
    canvas.addEventListener("wheel", onWheel, { passive: false });
    canvas.addEventListener("keydown", onKey);
    return () => {
      canvas.removeEventListener("pointerdown", onDown);
      canvas.removeEventListener("pointermove", onMove);
      canvas.removeEventListener("pointerup", onUp);
      canvas.removeEventListener("pointerleave", onLeave);
      canvas.removeEventListener("wheel", onWheel);
      canvas.removeEventListener("keydown", onKey);
    };
  }, [frame, graph, onSelect, draw, zoomBy, fit, setCamera]);

  return {
    canvasRef,
    labelRef,
    zoom,
    error: error ?? job?.error ?? null,
    zoomIn: () => zoomBy(ZOOM_STEP),
    zoomOut: () => zoomBy(1 / ZOOM_STEP),
    fit,
  };
}
