import { forceLink, forceManyBody, forceSimulation, forceX, forceY, type SimulationNodeDatum } from "d3-force";
import { describe, expect, it } from "vitest";
import { createForceSimulation, type SimulationSettings } from "./forceSimulation";

type Node = SimulationNodeDatum & { index: number };
type Case = { start: Array<[number, number]>; links: Array<[number, number]>; alpha?: number };

const settings = (alpha: number): SimulationSettings => ({
  alpha,
  alphaDecay: 0.035,
  velocityDecay: 0.38,
  charge: { strength: -55, theta: 0.95, distanceMax: 1600 },
  linkDistance: 42,
  centring: 0.006,
});

/** Positions and velocities after `ticks` ticks of d3-force's own simulation with the layout's settings. */
function d3Run({ start, links, alpha = 1 }: Case, ticks: number) {
  const nodes: Node[] = start.map(([x, y], index) => ({ index, x, y }));
  const simulation = forceSimulation(nodes)
    .stop()
    .alpha(alpha)
    .alphaDecay(0.035)
    .alphaMin(0.008)
    .velocityDecay(0.38)
    .force("charge", forceManyBody<Node>().strength(-55).theta(0.95).distanceMax(1600))
    .force(
      "link",
      forceLink<Node, { source: number; target: number }>(
        links.map(([source, target]) => ({ source, target })),
      ).distance(42),
    )
    .force("x", forceX<Node>(0).strength(0.006))
    .force("y", forceY<Node>(0).strength(0.006));
  for (let tick = 0; tick < ticks; tick++) simulation.tick();
  return { alpha: simulation.alpha(), bodies: nodes.flatMap((node) => [node.x, node.y, node.vx, node.vy]) };
}

function typedRun({ start, links, alpha = 1 }: Case, ticks: number) {
  const simulation = createForceSimulation(
    Float64Array.from(start.flat()),
    Uint32Array.from(links.flat()),
    settings(alpha),
  );
  for (let tick = 0; tick < ticks; tick++) simulation.tick();
  const { count, x, y, vx, vy } = simulation.bodies;
  return {
    alpha: simulation.alpha,
    bodies: Array.from({ length: count }, (_, i) => [x[i], y[i], vx[i], vy[i]]).flat(),
  };
}

const GOLDEN = Math.PI * (3 - Math.sqrt(5));
const spiral = (n: number) =>
  Array.from({ length: n }, (_, d): [number, number] => {
    const radius = 12 * Math.sqrt(d + 0.5);
    return [Math.cos(d * GOLDEN) * radius, Math.sin(d * GOLDEN) * radius];
  });
const chain = (n: number) => Array.from({ length: n - 1 }, (_, i): [number, number] => [i, i + 1]);

describe("the typed force simulation", () => {
  it.each<[string, Case, number]>([
    ["a spiral of 3,000 with a chain", { start: spiral(3000), links: chain(3000) }, 40],
    [
      "a spread-out spiral, beyond the maximum distance",
      { start: spiral(400).map(([x, y]) => [x * 40, y * 40]), links: [] },
      40,
    ],
    [
      "points on one spot and on grid lines, linked on one spot (random separation)",
      {
        start: [
          ...Array.from({ length: 12 }, (): [number, number] => [5, 5]),
          ...Array.from({ length: 100 }, (_, i): [number, number] => [i % 10, Math.floor(i / 10)]),
        ],
        links: [
          [0, 20],
          [0, 1],
          [2, 3],
        ],
      },
      40,
    ],
    [
      "repeated links and a hub, carried over at alpha 0.25",
      {
        start: spiral(300),
        links: [...chain(300), ...chain(300), ...Array.from({ length: 299 }, (_, i): [number, number] => [0, i + 1])],
        alpha: 0.25,
      },
      60,
    ],
    ["a start position missing (d3's own spiral)", { start: [[Number.NaN, 1], ...spiral(20)], links: chain(21) }, 20],
    ["one point", { start: [[0.5, -3]], links: [] }, 10],
    ["no points", { start: [], links: [] }, 10],
  ])("moves %s exactly as d3-force does", (_, fixture, ticks) => {
    expect(typedRun(fixture, ticks)).toEqual(d3Run(fixture, ticks));
  });
});
