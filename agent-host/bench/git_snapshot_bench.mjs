// On-demand benchmark: the host's snapshot and branch tree of a generated
// repository (10,000 files, 200 of them changed) against
// `git status --porcelain && git diff --stat` run directly, in the same run.
//   node bench/git_snapshot_bench.mjs [--runs 15]
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { createGitMethods } from '../lib/git/index.mjs';
import { runGit } from '../lib/git/run.mjs';

const FILES = 10_000;
const CHANGED = 200;
const runsFlag = process.argv.indexOf('--runs');
const RUNS = runsFlag > 0 ? Number(process.argv[runsFlag + 1]) : 15;

const fileName = (/** @type {number} */ index) => `src/dir${Math.floor(index / 100)}/file${index}.txt`;
const content = (/** @type {number} */ index, /** @type {string} */ mark) =>
  Array.from({ length: 40 }, (_, line) => `line ${line} of file ${index}${line === 20 ? mark : ''}`).join('\n') + '\n';

async function generate(/** @type {string} */ dir) {
  const repo = path.join(dir, 'repo');
  await mkdir(repo);
  await runGit(repo, ['init', '-q', '-b', 'main']);
  await runGit(repo, ['config', 'user.name', 'Bench']);
  await runGit(repo, ['config', 'user.email', 'bench@example.invalid']);
  for (let index = 0; index < FILES; index += 1) {
    if (index % 100 === 0) await mkdir(path.join(repo, `src/dir${index / 100}`), { recursive: true });
    await writeFile(path.join(repo, fileName(index)), content(index, ''));
  }
  await runGit(repo, ['add', '-A']);
  await runGit(repo, ['commit', '-q', '-m', 'generated']);
  for (let index = 0; index < CHANGED; index += 1) {
    const changed = Math.floor((index * FILES) / CHANGED);
    await writeFile(path.join(repo, fileName(changed)), content(changed, ' changed'));
  }
  return repo;
}

async function timed(/** @type {() => Promise<unknown>} */ work) {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

const median = (/** @type {number[]} */ values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const dir = await mkdtemp(path.join(tmpdir(), 'git-bench-'));
  try {
    process.stdout.write(`generating ${FILES} files, ${CHANGED} changed…\n`);
    const repo = await generate(dir);
    const methods = /** @type {Record<string, (params: any) => Promise<any>>} */ (
      createGitMethods({ env: { ...process.env, PLINTHWICK_HOME: path.join(dir, 'product') }, log: () => {} })
    );
    /** @type {Record<string, () => Promise<unknown>>} */
    const cases = {
      'git status --porcelain && git diff --stat': async () => {
        await runGit(repo, ['status', '--porcelain']);
        await runGit(repo, ['diff', '--stat']);
      },
      gitSnapshot: async () => {
        const snapshot = await methods.gitSnapshot({ cwd: repo });
        if (snapshot.files.length !== CHANGED) throw new Error(`snapshot lists ${snapshot.files.length} files`);
      },
      gitFennickTree: () => methods.gitFennickTree({ cwd: repo, fetchRemote: false }),
    };
    /** @type {Record<string, number[]>} */
    const times = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
    for (const work of Object.values(cases)) await work(); // warm the file cache
    for (let run = 0; run < RUNS; run += 1) {
      for (const [name, work] of Object.entries(cases)) times[name].push(await timed(work));
    }
    const baseline = median(times['git status --porcelain && git diff --stat']);
    for (const [name, values] of Object.entries(times)) {
      const ms = median(values);
      process.stdout.write(
        `${name.padEnd(44)} median ${ms.toFixed(1).padStart(7)} ms  ratio ${(ms / baseline).toFixed(2)}\n`,
      );
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

await main();
