import { manyBodyForce, type ManyBodySettings } from "./manyBodyForce";

// d3-force's simulation as the layout uses it (many-body, link, x and y
// forces, advanced by explicit ticks) over typed arrays. Every force runs in
// d3's order, with d3's arithmetic and d3's draws from the same seeded random
// source, so the positions are bit for bit those of `forceSimulation`; it
// spares the node and link objects and d3's per-tick closures.

/** Positions and velocities of the simulated bodies. */
export type Bodies = { count: number; x: Float64Array; y: Float64Array; vx: Float64Array; vy: Float64Array };

export type SimulationSettings = {
  alpha: number;
  alphaDecay: number;
  velocityDecay: number;
  charge: ManyBodySettings;
  linkDistance: number;
  /** Strength of the pulls towards x = 0 and towards y = 0. */
  centring: number;
};

/** d3-force's linear congruential random source, from its seed. */
export function seededRandom() {
  let s = 1;
  return () => (s = (1664525 * s + 1013904223) % 4294967296) / 4294967296;
}

/** Start positions as d3 takes them: a missing one on d3's own spiral, every velocity zero. */
function place(bodies: Bodies, start: Float64Array) {
  const { count } = bodies;
  for (let i = 0; i < count; i++) {
    let [x, y] = [start[2 * i], start[2 * i + 1]];
    if (Number.isNaN(x) || Number.isNaN(y)) {
      const radius = 10 * Math.sqrt(0.5 + i);
      const angle = i * Math.PI * (3 - Math.sqrt(5));
      [x, y] = [radius * Math.cos(angle), radius * Math.sin(angle)];
    }
    bodies.x[i] = x;
    bodies.y[i] = y;
    bodies.vx[i] = 0;
    bodies.vy[i] = 0;
  }
}

/** d3's link force with its default strength (one over the lesser end count) and one iteration. */
function linkForce(bodies: Bodies, ends: Uint32Array, distance: number, random: () => number) {
  const count = ends.length / 2;
  const endCount = new Uint32Array(bodies.count);
  for (const end of ends) endCount[end] += 1;
  const bias = new Float64Array(count);
  const strengths = new Float64Array(count);
  for (let k = 0; k < count; k++) {
    const [source, target] = [endCount[ends[2 * k]], endCount[ends[2 * k + 1]]];
    bias[k] = source / (source + target);
    strengths[k] = 1 / Math.min(source, target);
  }
  const jiggle = () => (random() - 0.5) * 1e-6;
  return (alpha: number) => {
    const { x: xs, y: ys, vx: vxs, vy: vys } = bodies;
    for (let k = 0; k < count; k++) {
      const source = ends[2 * k];
      const target = ends[2 * k + 1];
      let x = xs[target] + vxs[target] - xs[source] - vxs[source] || jiggle();
      let y = ys[target] + vys[target] - ys[source] - vys[source] || jiggle();
      let l = Math.sqrt(x * x + y * y);
      l = ((l - distance) / l) * alpha * strengths[k];
      x *= l;
      y *= l;
      let b = bias[k];
      vxs[target] -= x * b;
      vys[target] -= y * b;
      b = 1 - b;
      vxs[source] += x * b;
      vys[source] += y * b;
    }
  };
}

/** d3's x and y forces towards (0, 0) with one strength. */
function centringForce(bodies: Bodies, strength: number) {
  const target = 0;
  return (alpha: number) => {
    const { count, x: xs, y: ys, vx: vxs, vy: vys } = bodies;
    for (let i = 0; i < count; i++) vxs[i] += (target - xs[i]) * strength * alpha;
    for (let i = 0; i < count; i++) vys[i] += (target - ys[i]) * strength * alpha;
  };
}

/**
 * A simulation of the bodies at `start` (x, y pairs) joined by `ends` (pairs
 * of body indexes), advanced one tick at a time.
 */
export function createForceSimulation(start: Float64Array, ends: Uint32Array, settings: SimulationSettings) {
  const random = seededRandom();
  const charge = manyBodyForce(start.length / 2, settings.charge, random);
  const { bodies } = charge;
  place(bodies, start);
  const forces = [
    charge.force,
    linkForce(bodies, ends, settings.linkDistance, random),
    centringForce(bodies, settings.centring),
  ];
  const decay = 1 - settings.velocityDecay;
  let alpha = settings.alpha;
  return {
    bodies,
    get alpha() {
      return alpha;
    },
    tick() {
      alpha += (0 - alpha) * settings.alphaDecay;
      for (const force of forces) force(alpha);
      const { count, x: xs, y: ys, vx: vxs, vy: vys } = bodies;
      for (let i = 0; i < count; i++) {
        xs[i] += vxs[i] *= decay;
        ys[i] += vys[i] *= decay;
      }
    },
  };
}
