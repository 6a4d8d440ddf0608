import { createLayout, type LayoutInput } from "@/features/memory-graph/layout/buildLayout";

// The layout's ticks one after another in a worker, without the pacing's
// pauses: how many until settled, and each one's time.
self.onmessage = (event: MessageEvent<LayoutInput>) => {
  const layout = createLayout(event.data);
  const ticks: number[] = [];
  while (!layout.settled) {
    const started = performance.now();
    layout.advance(1);
    ticks.push(performance.now() - started);
  }
  self.postMessage(ticks);
};
