#!/usr/bin/env node
// On-demand figures of the memory map over a generated graph of BENCH_NODES
// nodes and BENCH_EDGES edges (10,000 and 30,000 unless told) in headless
// Chromium with software WebGL: the layout in its web worker until the
// settled frame, and the frame times while the camera pans across it at
// twice the fitted zoom, by the renderer alone and by the page's scene.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startBrowser } from "../e2e/harness.mjs";
import { serveWithAgentHost } from "../e2e/hostRoad.mjs";

const BENCH_DIR = path.dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const NODES = Number(process.env.BENCH_NODES ?? 10_000);
const EDGES = Number(process.env.BENCH_EDGES ?? 30_000);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const served = await serveWithAgentHost({
  pageDir: path.join(BENCH_DIR, "memory-graph"),
  prefix: "plinthwick-memory-bench-",
});
const browser = await startBrowser();
try {
  const runs = [];
  for (let run = 0; run < RUNS; run += 1) {
    const page = await browser.context.newPage();
    await page.goto(`${served.pageUrl}?nodes=${NODES}&edges=${EDGES}`);
    await page.waitForFunction(() => window.memoryBench !== undefined, null, { timeout: 600_000 });
    const figures = await page.evaluate(() => window.memoryBench);
    if (figures.error) throw new Error(figures.error);
    runs.push(figures);
    await page.close();
  }
  const pick = (name) => median(runs.map((figures) => figures[name])).toFixed(0);
  console.log(`memory map, ${NODES} nodes and ${EDGES} edges, median of ${RUNS} runs:`);
  console.log(`  layout in the worker until settled: ${pick("layoutMs")} ms (aim 3,000)`);
  console.log(
    `  its ticks in a worker without the pauses: ${pick("ticks")} ticks, median ${median(runs.map((figures) => figures.tickMedianMs)).toFixed(1)} ms`,
  );
  console.log(
    `  panning frames, renderer: median ${pick("frameMedianMs")} ms, p95 ${pick("frameP95Ms")} ms, mean ${pick("frameMeanMs")} ms (aim 33)`,
  );
  console.log(
    `  panning frames, page scene: median ${pick("sceneMedianMs")} ms, p95 ${pick("sceneP95Ms")} ms, mean ${pick("sceneMeanMs")} ms (aim 33)`,
  );
  console.log(`  a bare cleared canvas, the floor: median ${pick("bareMedianMs")} ms, p95 ${pick("bareP95Ms")} ms`);
} finally {
  await browser.close();
  await served.stop();
}
