#!/usr/bin/env node
// Runs browser end-to-end test files side by side, each file in a process of
// its own (node --test), against the backend the calling suite started; each
// file signs in as people and accounts of its own.
//
//   node e2e/run.mjs page      every e2e/*.test.mjs without a page folder of its own:
//                              the built web UI's tests
//   node e2e/run.mjs host      those with one (e2e/<name>/index.html): test pages on
//                              the agent host's road
//   node e2e/run.mjs FILE...   just these files
//
// A file that a suite names itself (e2e/<name>.test.mjs in scripts/suites/*.sh,
// say for a page built against the suite's backend) runs only there.
//
// Workers: PLINTHWICK_E2E_WORKERS, else the suite's share of the cores
// (PLINTHWICK_SUITE_CORES, set by scripts/test), else half of this machine's.
import { spawn } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const SUITES_DIR = path.resolve(E2E_DIR, "..", "..", "scripts", "suites");
const TEST_SUFFIX = ".test.mjs";

function hasPageFolder(file) {
  return existsSync(path.join(E2E_DIR, file.slice(0, -TEST_SUFFIX.length), "index.html"));
}

function namedBySuites() {
  const named = new Set();
  for (const suite of readdirSync(SUITES_DIR).filter((name) => name.endsWith(".sh"))) {
    const text = readFileSync(path.join(SUITES_DIR, suite), "utf8");
    for (const match of text.matchAll(/e2e\/([\w.-]+\.test\.mjs)/g)) named.add(match[1]);
  }
  return named;
}

function selectFiles(args) {
  const [road, ...rest] = args;
  if ((road !== "page" && road !== "host") || rest.length > 0) return args;
  const named = namedBySuites();
  return readdirSync(E2E_DIR)
    .filter((name) => name.endsWith(TEST_SUFFIX) && !named.has(name))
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
  console.error("usage: node e2e/run.mjs page|host | FILE...");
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
