import { describe, expect, it } from "vitest";
import { buildTopology, createLayout, FULL_LIMIT, type LayoutInput } from "./buildLayout";

const GOLDEN = Math.PI * (3 - Math.sqrt(5));

function settle(input: LayoutInput) {
  const layout = createLayout(input);
  let steps = 0;
  while (!layout.settled && steps++ < 10_000) layout.advance(50);
  return { layout, frame: layout.frame() };
}

const slotsOf = (n: number) => Float64Array.from({ length: n }, (_, i) => i + 1);
/** A chain 0-1-2-...-(n-1). */
const chain = (n: number) => Uint32Array.from({ length: 2 * (n - 1) }, (_, i) => Math.floor(i / 2) + (i % 2));

describe("the layout", () => {
  it("is the same for the same graph", () => {
    const input = () => ({ slots: slotsOf(40), links: chain(40), preserve: false });
    expect(settle(input()).frame.positions).toEqual(settle(input()).frame.positions);
  });

  it("settles an empty graph at once with unit bounds and a grid of 8", () => {
    const layout = createLayout({ slots: new Float64Array(0), links: new Uint32Array(0), preserve: false });
    expect(layout.settled).toBe(true);
    expect(layout.frame()).toMatchObject({ bounds: [-1, -1, 1, 1], grid: 8, settled: true });
  });

  it("counts a self-loop twice in the degree and fills adjacency edge by edge", () => {
    const topology = buildTopology(3, Uint32Array.from([0, 0, 0, 1, 2, 1]));
    expect([...topology.degrees]).toEqual([3, 2, 1]);
    expect([...topology.offsets]).toEqual([0, 3, 5, 6]);
    expect([...topology.neighbours]).toEqual([0, 0, 1, 0, 2, 1]);
    expect([...topology.edgeIds]).toEqual([0, 0, 1, 1, 2, 2]);
    expect([...topology.labels]).toEqual([0, 1, 2]);
  });

  it("keeps the root's positions for a filtered graph whose nodes were all laid out", () => {
    const root = settle({ slots: slotsOf(30), links: chain(30), preserve: false }).frame;
    const slots = Float64Array.from([3, 7, 20]);
    const layout = createLayout({
      slots,
      links: new Uint32Array(0),
      previousSlots: slotsOf(30),
      previousPositions: root.positions,
      preserve: true,
    });
    expect(layout.settled).toBe(true);
    expect([...layout.frame().positions]).toEqual(
      [2, 6, 19].flatMap((i) => [root.positions[2 * i], root.positions[2 * i + 1]]),
    );
  });

  it("puts every node in the grid cell of its position", () => {
    const { frame } = settle({ slots: slotsOf(200), links: chain(200), preserve: false });
    const [x0, y0, x1, y1] = frame.bounds;
    for (let cell = 0; cell < frame.grid * frame.grid; cell++) {
      for (let k = frame.binOffsets[cell]; k < frame.binOffsets[cell + 1]; k++) {
        const node = frame.bins[k];
        const column = Math.min(
          frame.grid - 1,
          Math.floor(((frame.positions[2 * node] - x0) / Math.max(1, x1 - x0)) * frame.grid),
        );
        const row = Math.min(
          frame.grid - 1,
          Math.floor(((frame.positions[2 * node + 1] - y0) / Math.max(1, y1 - y0)) * frame.grid),
        );
        expect(row * frame.grid + column).toBe(cell);
      }
    }
    expect(frame.binOffsets[frame.grid * frame.grid]).toBe(200);
  });

  it("above 20,000 nodes places a node no walk reaches on the spiral by its index", () => {
    const n = FULL_LIMIT + 1;
    const layout = createLayout({ slots: slotsOf(n), links: chain(100), preserve: false });
    layout.advance(0);
    const frame = layout.frame();
    const lonely = n - 1;
    const radius = 11 * Math.sqrt(lonely + 1);
    expect(frame.positions[2 * lonely]).toBeCloseTo(Math.cos(lonely * GOLDEN) * radius, 2);
    expect(frame.positions[2 * lonely + 1]).toBeCloseTo(Math.sin(lonely * GOLDEN) * radius, 2);
  });
});
