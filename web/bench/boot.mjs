#!/usr/bin/env node
// On-demand figures of the built page (run `npm run build` first):
//   the JavaScript the main window needs for its first view, gzip-compressed;
//   page boot to first paint and to the first rendered view in Chromium.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { startBrowser, startWebServer } from "../e2e/harness.mjs";

const DIST = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "dist");
const RUNS = Number(process.env.BENCH_RUNS ?? 10);

async function gzipSize(relative) {
  return gzipSync(await readFile(path.join(DIST, relative)), { level: 9 }).length;
}

// The entry script, what it imports statically, and the main root chunk it
// loads at once: everything before the first view of the main window.
async function initialScripts() {
  const manifest = JSON.parse(await readFile(path.join(DIST, ".vite", "manifest.json"), "utf8"));
  const seen = new Set();
  const visit = (key, followDynamic) => {
    const chunk = manifest[key];
    if (!chunk || seen.has(chunk.file)) return;
    seen.add(chunk.file);
    for (const imported of chunk.imports ?? []) visit(imported, false);
    if (followDynamic)
      for (const imported of chunk.dynamicImports ?? []) if (imported.includes("MainApp")) visit(imported, false);
  };
  visit("index.html", true);
  return [...seen];
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const scripts = await initialScripts();
  let total = 0;
  for (const file of scripts) {
    const size = await gzipSize(file);
    total += size;
    console.log(`  ${file}: ${(size / 1024).toFixed(1)} KB gzip`);
  }
  console.log(`initial JavaScript: ${(total / 1024).toFixed(1)} KB gzip in ${scripts.length} files`);

  const server = await startWebServer();
  const browser = await startBrowser();
  try {
    const firstPaint = [];
    const firstView = [];
    for (let run = 0; run < RUNS; run += 1) {
      const page = await browser.context.newPage();
      await page.goto(server.url + "/");
      await page.getByRole("heading", { level: 1 }).waitFor();
      const timing = await page.evaluate(() => {
        const paint = performance.getEntriesByName("first-contentful-paint")[0];
        const heading = performance.getEntriesByName("first-view")[0];
        return { paint: paint?.startTime ?? NaN, view: heading?.startTime ?? performance.now() };
      });
      firstPaint.push(timing.paint);
      firstView.push(timing.view);
      await page.close();
    }
    console.log(`first contentful paint: median ${median(firstPaint).toFixed(0)} ms over ${RUNS} loads`);
    console.log(`heading on screen by: median ${median(firstView).toFixed(0)} ms (upper bound)`);
  } finally {
    await browser.close();
    await server.stop();
  }
}

await main();
