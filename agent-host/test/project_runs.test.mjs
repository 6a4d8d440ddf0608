import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { detectRunCommands, makeTargets } from '../lib/runs/detect.mjs';
import { groupMembers } from '../lib/runs/group.mjs';
import { PROJECT_RUN_EVENT, ProjectRuns } from '../lib/runs/runs.mjs';
import { HostClient, scratchSettings } from './host_client.mjs';

const MAKEFILE = [
  'PORT := 5173',
  '.PHONY: dev clean',
  'build: src/main.c',
  '\tcc -o app src/main.c',
  'dev:',
  '\tsh serve.sh',
  'stubborn:',
  '\tsh stubborn.sh',
  'fails:',
  '\texit 3',
  '%.o: %.c',
  '\tcc -c $<',
  'clean:',
  '\trm -f app',
  '',
].join('\n');

// Prints, starts a child of its own and waits: the child must end with it.
const SERVE = 'echo "ready"\nsleep 60 &\necho "child $!"\nwait\n';
// Ignores the polite stop: only the kill after the grace period ends it.
const STUBBORN = 'trap "" TERM\necho "child $$"\nwhile true; do sleep 0.1; done\n';

/** A project folder with a package.json and a Makefile. */
async function makeProject(/** @type {Record<string, string>} */ extra = {}) {
  const dir = await mkdtemp(path.join(tmpdir(), 'pi-runs-'));
  const scripts = {
    build: 'true',
    start: 'node -e "console.log(1)"',
    dev: 'node -e "console.log(\'hello from dev\')"',
  };
  await writeFile(path.join(dir, 'package.json'), JSON.stringify({ name: 'demo', scripts }));
  await writeFile(path.join(dir, 'Makefile'), MAKEFILE);
  await writeFile(path.join(dir, 'serve.sh'), SERVE);
  await writeFile(path.join(dir, 'stubborn.sh'), STUBBORN);
  for (const [name, text] of Object.entries(extra)) await writeFile(path.join(dir, name), text);
  return dir;
}

/** Whether the process still runs (a zombie nobody reaped has ended). @param {number} pid */
async function alive(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  return stat !== null && stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
}

/** @param {() => boolean} predicate */
async function until(predicate, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** @param {import('../lib/runs/runs.mjs').RunSnapshot} run @param {string} stream */
const output = (run, stream = 'stdout') =>
  run.logs
    .filter((chunk) => chunk.stream === stream)
    .map((chunk) => chunk.text)
    .join('');

describe('run command detection', () => {
  /** @type {string[]} */
  const folders = [];
  after(() => Promise.all(folders.map((dir) => rm(dir, { recursive: true, force: true }))));

  it('lists scripts, targets and marker files, start commands first', async () => {
    /** @type {{ files: Record<string, string>, displays: string[] }[]} */
    const cases = [
      {
        files: {},
        displays: [
          'npm run dev',
          'npm run start',
          'make dev',
          'npm run build',
          'make build',
          'make stubborn',
          'make fails',
          'make clean',
        ],
      },
      {
        files: { 'pnpm-lock.yaml': '', 'compose.yaml': 'services: {}\n', 'Cargo.toml': '', 'go.mod': '' },
        displays: [
          'pnpm run dev',
          'pnpm run start',
          'make dev',
          'docker compose up',
          'cargo run',
          'go run .',
          'pnpm run build',
          'make build',
          'make stubborn',
          'make fails',
          'make clean',
        ],
      },
    ];
    for (const { files, displays } of cases) {
      const dir = await makeProject(files);
      folders.push(dir);
      assert.deepEqual(
        (await detectRunCommands(dir)).map((command) => command.display),
        displays,
      );
    }
  });

  it('takes the package manager from the lock file and Django from manage.py', async () => {
    const dir = await mkdtemp(path.join(tmpdir(), 'pi-runs-'));
    folders.push(dir);
    await writeFile(path.join(dir, 'package.json'), JSON.stringify({ scripts: { serve: 'x', 'odd name; rm': 'x' } }));
    await writeFile(path.join(dir, 'yarn.lock'), '');
    await writeFile(path.join(dir, 'manage.py'), '');
    const found = await detectRunCommands(dir);
    assert.deepEqual(
      found.map(({ display, argv }) => [display, argv]),
      [
        ['yarn run serve', ['yarn', 'run', 'serve']],
        ['python3 manage.py runserver', ['python3', 'manage.py', 'runserver']],
      ],
    );
  });

  it('reads only real targets from a makefile', () => {
    assert.deepEqual(makeTargets(MAKEFILE), ['build', 'dev', 'stubborn', 'fails', 'clean']);
    assert.deepEqual(makeTargets('a b: c\nX = y:z\nY ::= 1\n\tnot: this\n-opt:\n'), ['a', 'b']);
  });

  it('answers an empty folder with the reason, a bad folder with an error code', async () => {
    const dir = await mkdtemp(path.join(tmpdir(), 'pi-runs-'));
    folders.push(dir);
    const runs = new ProjectRuns({ emit: () => {} });
    assert.deepEqual(await runs.detect({ cwd: dir }), {
      commands: [],
      command: null,
      error: 'Nessun comando di avvio trovato nel progetto.',
    });
    await assert.rejects(runs.detect({ cwd: 'relative/folder' }), { code: 'run-invalid-folder' });
    await assert.rejects(runs.detect({ cwd: path.join(dir, 'missing') }), { code: 'run-folder-missing' });
    await assert.rejects(runs.start({ cwd: dir }), { code: 'run-no-command' });
  });
});

describe('project runs', () => {
  let dir = '';
  /** @type {{ type: string, run: import('../lib/runs/runs.mjs').RunSnapshot }[]} */
  const events = [];
  /** @type {ProjectRuns} */
  let runs;

  before(async () => {
    dir = await makeProject();
    runs = new ProjectRuns({ emit: (event) => events.push(event) });
  });
  after(async () => {
    for (const run of runs.running()) await runs.stop({ cwd: run.cwd });
    await rm(dir, { recursive: true, force: true });
  });

  const latest = () => events.filter((event) => event.run.cwd === dir).at(-1)?.run;

  it('starts a detected command, streams its output and ends its whole group on stop', async () => {
    const started = await runs.start({ cwd: dir, command: 'make dev', taskId: 'task-7', forceRestart: true });
    assert.deepEqual(
      [started.cwd, started.command, started.running, started.phase, started.taskId, started.runCwd],
      [dir, 'make dev', true, 'running', 'task-7', dir],
    );
    await until(() => /child \d+/.test(output(latest() ?? started)));
    const shown = /** @type {import('../lib/runs/runs.mjs').RunSnapshot} */ (latest());
    assert.equal(events.at(-1)?.type, PROJECT_RUN_EVENT);
    assert.match(output(shown), /^ready$/m);
    assert.ok(shown.logs.every((chunk) => !Number.isNaN(Date.parse(chunk.t))));
    const grandchild = Number(/child (\d+)/.exec(output(shown))?.[1]);
    assert.ok(await alive(grandchild));
    assert.deepEqual(
      runs.running().map((run) => run.command),
      ['make dev'],
    );
    assert.equal((await runs.get({ cwd: dir })).phase, 'running');

    const phases = [];
    const stopped = await runs.stop({ cwd: dir });
    for (const event of events) phases.push(event.run.phase);
    assert.deepEqual([stopped.running, stopped.phase, stopped.error], [false, 'exited', null]);
    assert.ok(phases.includes('stopping'));
    // Each later snapshot of the run says so, for a page that gets them out of order.
    const revisions = events.filter((event) => event.run.runId === started.runId).map((event) => event.run.revision);
    assert.ok(
      revisions.every((revision, index) => index === 0 || revision > revisions[index - 1]),
      `${revisions}`,
    );
    assert.ok(stopped.revision > started.revision && typeof started.runId === 'string');
    assert.equal(await alive(grandchild), false, 'the child the command started is gone');
    assert.deepEqual(runs.running(), []);
  });

  it('kills a command that ignores the polite stop', async () => {
    await runs.start({ cwd: dir, command: 'make stubborn', forceRestart: true });
    await until(() => /child \d+/.test(output(/** @type {any} */ (latest()))));
    const shell = Number(/child (\d+)/.exec(output(/** @type {any} */ (latest())))?.[1]);
    const stopped = await runs.stop({ cwd: dir });
    assert.equal(stopped.running, false);
    assert.equal(await alive(shell), false);
  });

  it('reports a command that fails and one that ends on its own', async () => {
    await runs.start({ cwd: dir, command: 'make fails', forceRestart: true });
    await until(() => latest()?.running === false);
    assert.deepEqual([latest()?.phase, latest()?.error], ['error', 'Il comando è terminato con codice 2.']);

    const replacedAt = events.length;
    await runs.start({ cwd: dir, command: 'npm run dev', forceRestart: true });
    await until(() => latest()?.running === false);
    const ended = /** @type {import('../lib/runs/runs.mjs').RunSnapshot} */ (latest());
    assert.deepEqual([ended.phase, ended.error], ['exited', null]);
    assert.match(output(ended), /hello from dev/);
    // The replaced run's late output must not bring it back on the page.
    const since = events.slice(replacedAt).map((event) => event.run.command);
    assert.deepEqual([...new Set(since)], ['npm run dev']);
  });

  it('keeps a going run unless asked to restart, and starts the suggested command by default', async () => {
    await runs.start({ cwd: dir, command: 'make dev' });
    const again = await runs.start({ cwd: dir, command: 'npm run build' });
    assert.deepEqual([again.command, again.running], ['make dev', true]);
    const group = await runningGroup();
    const restarted = await runs.start({ cwd: dir, forceRestart: true });
    assert.equal(restarted.command, 'npm run dev');
    assert.deepEqual(await groupMembers(group), [], 'the old run is gone before the new one starts');
    await runs.stop({ cwd: dir });
  });

  /** The process group of the folder's run, found through the child it reports. */
  async function runningGroup() {
    await until(() => /child \d+/.test(output(/** @type {any} */ (latest()))));
    const child = Number(/child (\d+)/.exec(output(/** @type {any} */ (latest())))?.[1]);
    const stat = await readFile(`/proc/${child}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
  }

  it('refuses text that is not one of the detected commands', async () => {
    for (const command of ['rm -rf ~', 'make dev; touch pwned', 'npm run dev && curl x', 'make  dev']) {
      await assert.rejects(runs.start({ cwd: dir, command, forceRestart: true }), {
        code: 'run-command-unknown',
        message: `Il comando non è tra quelli trovati nel progetto: ${command}`,
      });
    }
    await assert.rejects(runs.start({ cwd: dir, command: ['make', 'dev'] }), { code: 'run-invalid-input' });
    assert.deepEqual(runs.running(), []);
  });
});

// A package that needs its dependencies installed first: one of its own
// folder (installed offline, nothing leaves this computer), with or without
// one that cannot be installed at all.
async function makePackage(/** @type {Record<string, string>} */ dependency) {
  const dir = await mkdtemp(path.join(tmpdir(), 'pi-runs-install-'));
  await mkdir(path.join(dir, 'local-lib'));
  await writeFile(path.join(dir, 'local-lib', 'package.json'), JSON.stringify({ name: 'local-lib', version: '1.0.0' }));
  await writeFile(path.join(dir, 'local-lib', 'index.js'), 'module.exports = "lib loaded";');
  await writeFile(path.join(dir, '.npmrc'), 'offline=true\naudit=false\nfund=false\nupdate-notifier=false\n');
  const scripts = { dev: 'node -e "console.log(require(\'local-lib\'))"' };
  await writeFile(path.join(dir, 'package.json'), JSON.stringify({ name: 'p', scripts, dependencies: dependency }));
  return dir;
}

describe('a project whose dependencies are not installed yet', () => {
  /** @type {{ type: string, run: import('../lib/runs/runs.mjs').RunSnapshot }[]} */
  const events = [];
  const runs = new ProjectRuns({ emit: (event) => events.push(event) });
  const folders = /** @type {string[]} */ ([]);
  after(async () => {
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
  });

  /** @param {Record<string, string>} dependency */
  async function runDev(dependency) {
    const dir = await makePackage(dependency);
    folders.push(dir);
    const started = await runs.start({ cwd: dir, command: 'npm run dev' });
    const latest = () => events.filter((event) => event.run.cwd === dir).at(-1)?.run ?? started;
    await until(() => latest().running === false, 60000);
    const phases = events.filter((event) => event.run.cwd === dir).map((event) => event.run.phase);
    return { dir, started, ended: latest(), phases: [...new Set(phases)] };
  }

  it('installs them first, in the installing phase, then runs the script', async () => {
    const { dir, started, ended, phases } = await runDev({ 'local-lib': 'file:./local-lib' });
    assert.deepEqual([started.phase, started.running], ['installing', true]);
    assert.deepEqual(phases, ['installing', 'running', 'exited']);
    assert.match(output(ended), /lib loaded/);
    assert.match(output(ended, 'system'), /^Installazione: npm install/);
    // Installed once, the next start goes straight to the script.
    assert.equal((await runs.start({ cwd: dir, command: 'npm run dev' })).phase, 'running');
  });

  it('stops with the reason when the install fails, without running the script', async () => {
    const { ended, phases } = await runDev({ 'local-lib': 'file:./local-lib', broken: '%%%' });
    assert.deepEqual(phases, ['installing', 'error']);
    assert.equal(ended.error, 'Installazione delle dipendenze non riuscita. Il comando è terminato con codice 1.');
    assert.doesNotMatch(output(ended), /lib loaded/);
  });
});

describe('project run methods of the host', () => {
  it('answers over the line protocol and sends run events', async () => {
    const dir = await makeProject();
    const host = new HostClient(scratchSettings({}));
    try {
      const detected = await host.call('detectProjectRun', { cwd: dir });
      assert.deepEqual(detected.command, { display: 'npm run dev', kind: 'package-script', file: 'package.json' });
      const refused = await host.send('startProjectRun', { cwd: dir, command: 'echo pwned', forceRestart: true });
      assert.deepEqual(
        [refused.success, refused.error],
        [false, 'Il comando non è tra quelli trovati nel progetto: echo pwned'],
      );
      await host.call('startProjectRun', { cwd: dir, command: 'make dev', forceRestart: true, taskId: null });
      const event = await host.waitForEvent(
        (payload) => payload.type === 'project-run' && /child \d+/.test(output(payload.run)),
      );
      assert.equal(event.run.cwd, dir);
      const stopped = await host.call('stopProjectRun', { cwd: dir });
      assert.equal(stopped.running, false);
      assert.equal((await host.call('getProjectRun', { cwd: dir })).phase, 'exited');
    } finally {
      host.close();
      await rm(dir, { recursive: true, force: true });
    }
  });
});

describe('a run whose program this computer lacks', () => {
  it('ends at once with the program named, nothing started', async () => {
    const dir = await makeProject();
    const searchPath = process.env.PATH;
    // Only Node.js on the search path: no make.
    const bin = path.join(dir, 'bin');
    await mkdir(bin);
    await symlink(process.execPath, path.join(bin, 'node'));
    process.env.PATH = bin;
    try {
      const runs = new ProjectRuns({ emit: () => {} });
      const started = await runs.start({ cwd: dir, command: 'make dev' });
      assert.deepEqual(
        [started.running, started.phase, started.error],
        [false, 'error', 'Programma non trovato su questo computer: make'],
      );
    } finally {
      process.env.PATH = searchPath;
      await rm(dir, { recursive: true, force: true });
    }
  });
});
