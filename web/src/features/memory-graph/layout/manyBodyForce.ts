import type { Bodies } from "./forceSimulation";
import { MANY_BODY_WASM } from "./manyBodyWasm";

// d3-force's many-body force, bit for bit (see manyBody.c), run as
// WebAssembly over the bodies' arrays, which live in its memory.

export type ManyBodySettings = { strength: number; theta: number; distanceMax: number };

type ManyBodyExports = {
  memory: WebAssembly.Memory;
  bodies_reserve(count: number): number;
  many_body(alpha: number, strength: number, theta2: number, distanceMax2: number): number;
};

let compiled: WebAssembly.Module | null = null;

/** The compiled module, once per thread (the layout runs in a worker, where compiling at once is allowed). */
function manyBodyModule(): WebAssembly.Module {
  compiled ??= new WebAssembly.Module(Uint8Array.from(atob(MANY_BODY_WASM), (char) => char.charCodeAt(0)));
  return compiled;
}

const OUT_OF_MEMORY = "Memoria esaurita nel calcolo della disposizione del grafo";

/**
 * Bodies whose x, y, vx and vy are views on the force's memory, and the force
 * over them, drawing from `random` where d3 does; call it with each tick's
 * alpha. The views are made anew when the force's memory grows.
 */
export function manyBodyForce(count: number, settings: ManyBodySettings, random: () => number) {
  const instance = new WebAssembly.Instance(manyBodyModule(), { env: { random_value: random } });
  const wasm = instance.exports as unknown as ManyBodyExports;
  const start = wasm.bodies_reserve(count);
  if (!start) throw new Error(OUT_OF_MEMORY);
  const bodies: Bodies = {
    count,
    x: new Float64Array(0),
    y: new Float64Array(0),
    vx: new Float64Array(0),
    vy: new Float64Array(0),
  };
  let viewed: ArrayBuffer | null = null;
  const view = () => {
    const buffer = wasm.memory.buffer;
    if (buffer === viewed) return;
    viewed = buffer;
    const at = (k: number) => new Float64Array(buffer, start + 8 * k * count, count);
    [bodies.x, bodies.y, bodies.vx, bodies.vy] = [at(0), at(1), at(2), at(3)];
  };
  view();
  const { strength } = settings;
  const theta2 = settings.theta * settings.theta;
  const distanceMax2 = settings.distanceMax * settings.distanceMax;
  const force = (alpha: number) => {
    const done = wasm.many_body(alpha, strength, theta2, distanceMax2);
    view();
    if (!done) throw new Error(OUT_OF_MEMORY);
  };
  return { bodies, force };
}
