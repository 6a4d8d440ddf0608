#!/usr/bin/env node
// Runs browser end-to-end test files side by side, each file in a process of
// its own (node --test), against the backend the calling suite started; each
// file signs in as people and accounts of its own.
//
//   node e2e/run.mjs page [--except FILE...]   every e2e/*.test.mjs without a page folder
//                                              of its own: the built web UI's tests
//   node e2e/run.mjs host [--except FILE...]   those with one (e2e/<name>/index.html):
//                                              test pages on the agent host's road
//   node e2e/run.mjs FILE...                   just these files
//
// Workers: PLINTHWICK_E2E_WORKERS, else the suite's share of the cores
// (PLINTHWICK_SUITE_CORES, set by scripts/test), else half of this machine's.
import { spawn } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { availableParallelism } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const TEST_SUFFIX = ".test.mjs";

function hasPageFolder(file) {
  return existsSync(path.join(E2E_DIR, file.slice(0, -TEST_SUFFIX.length), "index.html"));
}

function selectFiles(args) {
  const [road, ...rest] = args;
  if (road !== "page" && road !== "host") return args;
  if (rest.length > 0 && rest[0] !== "--except") throw new Error(`unexpected argument ${rest[0]}`);
  const except = new Set(rest.slice(1));
  return readdirSync(E2E_DIR)
    .filter((name) => name.endsWith(TEST_SUFFIX) && !except.has(name))
    .filter((name) => hasPageFolder(name) === (road === "host"))
    .sort();
}

function workerCount() {
  for (const setting of [process.env.PLINTHWICK_E2E_WORKERS, process.env.PLINTHWICK_SUITE_CORES]) {
    const count = Number.parseInt(setting ?? "", 10);
    if (count > 0) return count;
  }
  return Math.max(1, Math.floor(availableParallelism() / 2));
}

const files = selectFiles(process.argv.slice(2));
if (files.length === 0) {
  console.error("usage: node e2e/run.mjs page|host [--except FILE...] | FILE...");
  process.exit(2);
}
const workers = Math.min(workerCount(), files.length);
console.log(`e2e: ${files.length} test file${files.length === 1 ? "" : "s"}, ${workers} at a time`);
const child = spawn(
  process.execPath,
  [
    "--test",
    `--test-concurrency=${workers}`,
    "--test-reporter=spec",
    ...files.map((name) => path.join(E2E_DIR, path.basename(name))),
  ],
  { stdio: "inherit" },
);
child.once("exit", (code, signal) => process.exit(code ?? (signal ? 1 : 0)));
