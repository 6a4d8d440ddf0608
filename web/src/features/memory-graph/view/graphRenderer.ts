import * as THREE from "three";
import { translate } from "@/platform/i18n/translator";
import { memoryGroupOf, MEMORY_GROUPS, type MemoryGraph } from "../model/memoryKinds";
import { createKeptLayer } from "./keptLayer";

// The WebGL 2 drawing of the graph: every edge a thin line, every node a
// round dot in its group's colour, and the focus and activity overlays.

export type Rgb = [number, number, number];
export type GraphColours = { groups: Rgb[]; edge: Rgb; accent: Rgb; impulse: Rgb };
export type Camera = { x: number; y: number; scale: number };

const VERTEX = /* glsl */ `
in vec2 position;
in float category;
in float radius;
uniform vec2 viewport;
uniform vec3 camera;
uniform float pixelRatio;
uniform float pointScale;
flat out int group;
void main() {
  vec2 screen = position * camera.z + camera.xy;
  gl_Position = vec4(screen.x / viewport.x * 2.0 - 1.0, 1.0 - screen.y / viewport.y * 2.0, 0.0, 1.0);
  gl_PointSize = radius * pointScale * pixelRatio;
  group = int(category);
}`;

const FRAGMENT = /* glsl */ `
precision mediump float;
uniform vec3 palette[7];
uniform vec4 ink;
uniform bool points;
uniform bool coloured;
flat in int group;
out vec4 colour;
void main() {
  float alpha = ink.a;
  if (points) {
    float distance = length(gl_PointCoord * 2.0 - 1.0);
    if (distance > 1.0) discard;
    alpha *= 1.0 - smoothstep(0.78, 1.0, distance);
  }
  colour = vec4(coloured ? palette[group] : ink.rgb, alpha);
}`;

/** Three points on each of at most 160 edges. */
export const MAX_IMPULSE_POINTS = 480;

/** The radius of a dot from its node's degree. */
export function radiusOf(degree: number): number {
  return Math.min(13, 3 + Math.log2(degree + 1));
}

export function createGraphRenderer(canvas: HTMLCanvasElement, graph: MemoryGraph) {
  let renderer: THREE.WebGLRenderer;
  try {
    const context = canvas.getContext("webgl2", {
      alpha: true,
      antialias: false,
      depth: false,
      stencil: false,
      premultipliedAlpha: false,
    });
    if (!context) throw new Error("webgl2");
    renderer = new THREE.WebGLRenderer({ canvas, context, alpha: true, premultipliedAlpha: false });
  } catch {
    throw new Error(translate("memoryGraph.webglRequired"));
  }
  renderer.setClearColor(0x000000, 0);
  const n = graph.nodes.length;
  const positions = new THREE.BufferAttribute(new Float32Array(2 * n), 2).setUsage(THREE.DynamicDrawUsage);
  const categories = new THREE.BufferAttribute(
    Float32Array.from(graph.nodes, (node) => MEMORY_GROUPS.indexOf(memoryGroupOf(node.kind))),
    1,
  );
  const radii = new THREE.BufferAttribute(new Float32Array(n).fill(4), 1).setUsage(THREE.DynamicDrawUsage);
  const uniforms = {
    viewport: { value: new THREE.Vector2(1, 1) },
    camera: { value: new THREE.Vector3(0, 0, 1) },
    pixelRatio: { value: 1 },
  };
  // The lower layers (the edges, and the dots when no highlighted edge lies
  // between) are a scene of their own, so that a kept copy can stand in for drawing them.
  const lowerScene = new THREE.Scene();
  const scene = new THREE.Scene();
  const view = new THREE.Camera();

  function layer(
    kind: "lines" | "points",
    index: Uint32Array | null,
    paint: { ink: Rgb | null; alpha: number; scale: number },
    attributes = { position: positions, category: categories, radius: radii },
  ) {
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", attributes.position);
    geometry.setAttribute("category", attributes.category);
    geometry.setAttribute("radius", attributes.radius);
    if (index) geometry.setIndex(new THREE.BufferAttribute(index, 1));
    const material = new THREE.RawShaderMaterial({
      glslVersion: THREE.GLSL3,
      vertexShader: VERTEX,
      fragmentShader: FRAGMENT,
      transparent: true,
      depthTest: false,
      depthWrite: false,
      blending: THREE.CustomBlending,
      blendSrc: THREE.SrcAlphaFactor,
      blendDst: THREE.OneMinusSrcAlphaFactor,
      uniforms: {
        ...uniforms,
        pointScale: { value: paint.scale },
        palette: { value: Array.from({ length: 7 }, () => new THREE.Vector3()) },
        ink: { value: new THREE.Vector4(0, 0, 0, paint.alpha) },
        points: { value: kind === "points" },
        coloured: { value: paint.ink === null },
      },
    });
    const object = kind === "lines" ? new THREE.LineSegments(geometry, material) : new THREE.Points(geometry, material);
    object.frustumCulled = false;
    object.renderOrder = scene.children.length;
    scene.add(object);
    return { object, geometry, material, paint };
  }

  const edges = layer("lines", graph.links, { ink: [0, 0, 0], alpha: 0.28, scale: 1 });
  lowerScene.add(edges.object);
  const focusEdges = layer("lines", new Uint32Array(0), { ink: [0, 0, 0], alpha: 0.45, scale: 1 });
  const activityEdges = layer("lines", new Uint32Array(0), { ink: [0, 0, 0], alpha: 0.85, scale: 1 });
  const nodes = layer(
    "points",
    Uint32Array.from({ length: n }, (_, i) => i),
    { ink: null, alpha: 0.92, scale: 1 },
  );
  const focusNodes = layer("points", new Uint32Array(0), { ink: null, alpha: 1, scale: 1.2 });
  const activityNodes = layer("points", new Uint32Array(0), { ink: [0, 0, 0], alpha: 0.8, scale: 1.65 });
  // The impulses travel along the activity edges: points of their own, group 0 and radius 6.
  const impulsePositions = new THREE.BufferAttribute(new Float32Array(2 * MAX_IMPULSE_POINTS), 2).setUsage(
    THREE.DynamicDrawUsage,
  );
  const impulses = layer(
    "points",
    null,
    { ink: [0, 0, 0], alpha: 1, scale: 1 },
    {
      position: impulsePositions,
      category: new THREE.BufferAttribute(new Float32Array(MAX_IMPULSE_POINTS), 1),
      radius: new THREE.BufferAttribute(new Float32Array(MAX_IMPULSE_POINTS).fill(6), 1),
    },
  );
  impulses.geometry.setDrawRange(0, 0);
  const layers = { edges, focusEdges, activityEdges, nodes, focusNodes, activityNodes, impulses };
  const layerList = Object.entries(layers) as Array<[keyof typeof layers, ReturnType<typeof layer>]>;
  const shown = new Map<ReturnType<typeof layer>, Uint32Array>();
  const setIndex = (target: ReturnType<typeof layer>, index: Uint32Array) => {
    if (shown.get(target) === index) return;
    shown.set(target, index);
    target.geometry.setIndex(new THREE.BufferAttribute(index, 1));
  };
  renderer.autoClear = false;
  const kept = createKeptLayer(renderer);
  const drawn = { width: 0, height: 0, pixelRatio: 0, colours: null as GraphColours | null };
  /** Grows with every change of what the lower layers show. */
  let lowerContent = 0;

  /** The dots join the lower layers while no focus or activity edge is drawn over them. */
  function placeNodes() {
    const below = !shown.get(focusEdges)?.length && !shown.get(activityEdges)?.length;
    if ((nodes.object.parent === lowerScene) === below) return;
    (below ? lowerScene : scene).add(nodes.object);
    lowerContent += 1;
  }

  function paint(colours: GraphColours) {
    const inks: Record<keyof typeof layers, Rgb> = {
      edges: colours.edge,
      focusEdges: colours.accent,
      activityEdges: colours.impulse,
      nodes: colours.edge,
      focusNodes: colours.edge,
      activityNodes: colours.impulse,
      impulses: colours.impulse,
    };
    for (const [name, target] of layerList) {
      const u = target.material.uniforms;
      (u.palette.value as THREE.Vector3[]).forEach((slot, i) => slot.set(...colours.groups[i]));
      (u.ink.value as THREE.Vector4).set(...inks[name], target.paint.alpha);
    }
  }

  function drawLower(viewportWidth: number, viewportHeight: number, x: number, y: number) {
    const camera = uniforms.camera.value;
    const [width, height, cameraX, cameraY] = [
      uniforms.viewport.value.x,
      uniforms.viewport.value.y,
      camera.x,
      camera.y,
    ];
    uniforms.viewport.value.set(viewportWidth, viewportHeight);
    camera.x = x;
    camera.y = y;
    renderer.render(lowerScene, view);
    uniforms.viewport.value.set(width, height);
    camera.x = cameraX;
    camera.y = cameraY;
  }

  return {
    positions(values: Float32Array) {
      (positions.array as Float32Array).set(values.subarray(0, 2 * n));
      positions.needsUpdate = true;
      lowerContent += 1;
    },
    sizes(degrees: Uint32Array) {
      const array = radii.array as Float32Array;
      for (let i = 0; i < n; i++) array[i] = radiusOf(degrees[i] ?? 0);
      radii.needsUpdate = true;
      lowerContent += 1;
    },
    focus(edgeEnds: Uint32Array, nodeIndexes: Uint32Array) {
      setIndex(focusEdges, edgeEnds);
      setIndex(focusNodes, nodeIndexes);
    },
    activity(edgeEnds: Uint32Array, nodeIndexes: Uint32Array) {
      setIndex(activityEdges, edgeEnds);
      setIndex(activityNodes, nodeIndexes);
    },
    impulses(points: Float32Array) {
      const count = Math.min(points.length / 2, MAX_IMPULSE_POINTS);
      if (count === 0 && impulses.geometry.drawRange.count === 0) return;
      (impulsePositions.array as Float32Array).set(points.subarray(0, 2 * count));
      impulsePositions.needsUpdate = true;
      impulses.geometry.setDrawRange(0, count);
    },
    /** Draws the graph; between draws that change only the camera's offset, only uniforms change. */
    draw(width: number, height: number, pixelRatio: number, camera: Camera, colours: GraphColours) {
      if (drawn.width !== width || drawn.height !== height || drawn.pixelRatio !== pixelRatio) {
        renderer.setPixelRatio(pixelRatio);
        renderer.setSize(width, height, false);
        Object.assign(drawn, { width, height, pixelRatio });
      }
      if (drawn.colours !== colours) {
        paint(colours);
        drawn.colours = colours;
        lowerContent += 1;
      }
      uniforms.viewport.value.set(width, height);
      uniforms.camera.value.set(camera.x, camera.y, camera.scale);
      uniforms.pixelRatio.value = pixelRatio;
      placeNodes();
      const deviceWidth = canvas.width;
      const deviceHeight = canvas.height;
      kept.draw(
        { deviceWidth, deviceHeight, scale: camera.scale, content: lowerContent },
        camera.x,
        camera.y,
        [width / deviceWidth, height / deviceHeight],
        drawLower,
      );
      renderer.render(scene, view);
    },
    dispose() {
      kept.dispose();
      for (const target of Object.values(layers)) {
        target.geometry.dispose();
        target.material.dispose();
      }
      renderer.dispose();
    },
  };
}
export type GraphRenderer = ReturnType<typeof createGraphRenderer>;
