import { forceLink, forceManyBody, forceSimulation, type SimulationNodeDatum } from "d3-force";
import { describe, expect, it } from "vitest";
import { manyBodyForce } from "./manyBodyForce";

type Node = SimulationNodeDatum & { index: number };

/** Positions after `ticks` ticks of a simulation with the given charge force. */
function run(start: Array<[number, number]>, links: Array<[number, number]>, charge: "d3" | "typed", ticks = 40) {
  const nodes: Node[] = start.map(([x, y], index) => ({ index, x, y }));
  const force =
    charge === "d3"
      ? forceManyBody<Node>().strength(-55).theta(0.95).distanceMax(1600)
      : manyBodyForce<Node>().strength(-55).theta(0.95).distanceMax(1600);
  const simulation = forceSimulation(nodes)
    .stop()
    .force("charge", force)
    .force(
      "link",
      forceLink<Node, { source: number; target: number }>(links.map(([source, target]) => ({ source, target }))),
    );
  for (let tick = 0; tick < ticks; tick++) simulation.tick();
  return nodes.flatMap((node) => [node.x, node.y, node.vx, node.vy]);
}

const spiral = (n: number) =>
  Array.from({ length: n }, (_, d): [number, number] => {
    const radius = 12 * Math.sqrt(d + 0.5);
    return [Math.cos(d * Math.PI * (3 - Math.sqrt(5))) * radius, Math.sin(d * Math.PI * (3 - Math.sqrt(5))) * radius];
  });

describe("the typed many-body force", () => {
  it.each([
    [
      "a spiral of 3,000 with a chain",
      spiral(3000),
      Array.from({ length: 2999 }, (_, i): [number, number] => [i, i + 1]),
    ],
    [
      "a spread-out spiral, beyond the maximum distance",
      spiral(400).map(([x, y]): [number, number] => [x * 40, y * 40]),
      [],
    ],
    [
      "points on one spot and on grid lines",
      [
        ...Array.from({ length: 12 }, (): [number, number] => [5, 5]),
        ...Array.from({ length: 100 }, (_, i): [number, number] => [i % 10, Math.floor(i / 10)]),
      ],
      [[0, 20] as [number, number]],
    ],
    ["one point", [[0.5, -3]] as Array<[number, number]>, []],
    ["no points", [] as Array<[number, number]>, []],
  ])("moves %s exactly as d3's force does", (_, start, links) => {
    expect(run(start, links, "typed")).toEqual(run(start, links, "d3"));
  });
});
