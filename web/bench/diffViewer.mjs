#!/usr/bin/env node
// On-demand figure of the diff dialog: a generated patch of BENCH_LINES
// lines (5,000 unless told) parsed and first rendered in headless
// Chromium, from the click that opens it to the frame after the render.
// The parse alone is timed again afterwards on the same text.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startBrowser } from "../e2e/harness.mjs";
import { serveWithAgentHost } from "../e2e/hostRoad.mjs";

const BENCH_DIR = path.dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const LINES = Number(process.env.BENCH_LINES ?? 5000);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const served = await serveWithAgentHost({
  pageDir: path.join(BENCH_DIR, "diff-viewer"),
  prefix: "plinthwick-diff-bench-",
});
const browser = await startBrowser();
try {
  const render = [];
  const parse = [];
  let rows = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const page = await browser.context.newPage();
    await page.goto(`${served.pageUrl}?lines=${LINES}`);
    await page.getByRole("button", { name: "open" }).click();
    await page.waitForFunction(() => window.diffBench !== undefined, null, { timeout: 60_000 });
    const figures = await page.evaluate(() => window.diffBench);
    render.push(figures.renderMs);
    parse.push(figures.parseMs);
    rows = figures.rows;
    await page.close();
  }
  console.log(
    `diff dialog, ${LINES} lines (${rows} table rows): parse + first render median ${median(render).toFixed(0)} ms over ${RUNS} runs`,
  );
  console.log(`parse alone: median ${median(parse).toFixed(1)} ms`);
} finally {
  await browser.close();
  await served.stop();
}
