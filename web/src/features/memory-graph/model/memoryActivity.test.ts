import { describe, expect, it } from "vitest";
import { MEMORY_GROUPS, memoryGroupOf, type MemoryGraph } from "./memoryKinds";
import { activityOverlay, impulsePoints } from "./memoryActivity";

// Three nodes a–b–c in a row, with two relations between a and b.
const graph = {
  nodes: ["a", "b", "c"].map((id) => ({ id })),
  edges: [
    { source: "a", target: "b", relation: "mentions" },
    { source: "a", target: "b", relation: "belongs_to" },
    { source: "b", target: "c", relation: "mentions" },
  ],
  links: Uint32Array.from([0, 1, 0, 1, 1, 2]),
  index: new Map([
    ["a", 0],
    ["b", 1],
    ["c", 2],
  ]),
} as unknown as MemoryGraph;
const all = new Set(MEMORY_GROUPS);

describe("the persona's activity on the map", () => {
  it("keeps the sources present in enabled groups and the graph's edges between two of them", () => {
    const overlay = activityOverlay(
      graph,
      {
        sourceIds: ["a", "b", "gone"],
        sourceKinds: { a: "task", b: "document", gone: "task" },
        edges: [
          { source: "a", target: "b", relation: "belongs_to" },
          { source: "a", target: "b", relation: "unknown" },
          { source: "b", target: "c", relation: "mentions" },
        ],
      },
      all,
    );
    expect([...overlay.nodes]).toEqual([0, 1]);
    expect([...overlay.edgeEnds]).toEqual([0, 1]);
    expect(overlay.inUse).toBe(2);
  });

  it("leaves out sources of a disabled group, and their edges with them", () => {
    const groups = new Set(MEMORY_GROUPS.filter((group) => group !== memoryGroupOf("document")));
    const overlay = activityOverlay(
      graph,
      {
        sourceIds: ["a", "b"],
        sourceKinds: { a: "task", b: "document" },
        edges: [{ source: "a", target: "b", relation: "mentions" }],
      },
      groups,
    );
    expect([overlay.inUse, overlay.edgeEnds.length]).toEqual([1, 0]);
  });

  it("places three impulse points along an edge, the trail behind the head", () => {
    const positions = Float32Array.from([0, 0, 100, 0]);
    const points = impulsePoints(Uint32Array.from([0, 1]), positions, 700);
    expect([...points].filter((_, index) => index % 2 === 0).map((x) => Math.round(x * 10) / 10)).toEqual([
      50, 47.5, 45,
    ]);
    expect(impulsePoints(new Uint32Array(2 * 200).fill(0), new Float32Array(2), 0).length).toBe(160 * 3 * 2);
  });
});
