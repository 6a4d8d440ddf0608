import { createLayout, FULL_LIMIT, type LayoutInput } from "./buildLayout";

// One layout per worker: the topology first, then frames until settled.
const scope = self as unknown as {
  onmessage: ((event: MessageEvent<LayoutInput>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

scope.onmessage = (event) => {
  scope.onmessage = null;
  const layout = createLayout(event.data);
  const { topology } = layout;
  scope.postMessage({ type: "topology", value: topology }, [
    topology.degrees.buffer,
    topology.offsets.buffer,
    topology.neighbours.buffer,
    topology.edgeIds.buffer,
    topology.labels.buffer,
  ]);
  const spacing = event.data.slots.length > FULL_LIMIT ? 300 : 80;
  let lastFrame = -Infinity;
  const slice = () => {
    layout.advance(12);
    const now = performance.now();
    if (layout.settled || now - lastFrame >= spacing) {
      lastFrame = now;
      const frame = layout.frame();
      scope.postMessage({ type: "frame", value: frame }, [
        frame.positions.buffer,
        frame.bins.buffer,
        frame.binOffsets.buffer,
      ]);
    }
    if (!layout.settled) setTimeout(slice, 10);
  };
  slice();
};
