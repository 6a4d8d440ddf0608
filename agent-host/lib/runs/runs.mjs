import { randomUUID } from 'node:crypto';
import { stat } from 'node:fs/promises';
import path from 'node:path';

import { signalGroup, spawnTool } from '../providers/tool_process.mjs';
import { findOnPath } from '../providers/cli.mjs';
import { detectRunCommands, installCommand } from './detect.mjs';
import { RunError } from './errors.mjs';
import { endGroup } from './group.mjs';

// One run per project folder: the host picks the command from the folder's
// own detected list (matched by its "display" text), starts it in a process
// group of its own, keeps its recent output and ends the whole group on stop.
// Every change goes out as a "project-run" event carrying the run's snapshot.

export const PROJECT_RUN_EVENT = 'project-run';
const MAX_LOG_CHUNKS = 2000;
const STOP_GRACE_MS = 3000;
// Output arrives in many small chunks; one event per this many milliseconds
// carries them all.
const OUTPUT_EVENT_MS = 100;

/**
 * @typedef {{ t: string, stream: 'stdout' | 'stderr' | 'system', text: string }} LogChunk
 * @typedef {{ cwd: string, running: boolean, phase: string, label: string, command: string | null,
 *   runCwd: string, taskId: string | null, error: string | null, logs: LogChunk[],
 *   runId: string | null, revision: number }} RunSnapshot
 */

/** @param {{ code: number | null, signal: NodeJS.Signals | null }} ended */
function endedText({ code, signal }) {
  return code === null ? `Il comando è stato interrotto (${signal}).` : `Il comando è terminato con codice ${code}.`;
}

/** An absolute folder that exists. @param {unknown} cwd */
async function checkedProjectFolder(cwd) {
  if (typeof cwd !== 'string' || !cwd || cwd.includes('\0') || !path.isAbsolute(cwd)) {
    throw new RunError('run-invalid-folder', `Cartella del progetto non valida: ${String(cwd)}`);
  }
  const info = await stat(cwd).catch(() => null);
  if (!info?.isDirectory()) throw new RunError('run-folder-missing', `Cartella del progetto non trovata: ${cwd}`);
  return cwd;
}

/** @param {unknown} value @param {string} name */
function optionalText(value, name) {
  if (value === undefined || value === null || value === '') return null;
  if (typeof value !== 'string') throw new RunError('run-invalid-input', `"${name}" deve essere un testo.`);
  return value;
}

/** @param {string} cwd @returns {RunSnapshot} */
function idleSnapshot(cwd) {
  return {
    cwd,
    running: false,
    phase: 'exited',
    label: path.basename(cwd),
    command: null,
    runCwd: cwd,
    taskId: null,
    error: null,
    logs: [],
    runId: null,
    revision: 0,
  };
}

class Run {
  /** @type {RunSnapshot} */
  state;
  /** @type {import('node:child_process').ChildProcess | null} */
  child = null;
  stopping = false;
  /** @type {Promise<void>} */
  exited = Promise.resolve();
  #command;
  #install;
  #emit;
  /** @type {NodeJS.Timeout | null} */
  #outputTimer = null;

  /**
   * @param {{ cwd: string, taskId: string | null, command: import('./detect.mjs').RunCommand,
   *   install: import('./detect.mjs').RunCommand | null, emit: (snapshot: RunSnapshot) => void }} options
   */
  constructor({ cwd, taskId, command, install, emit }) {
    // runId and revision let a page tell an older snapshot of this run (a late reply) from a newer one (an event).
    this.state = { ...idleSnapshot(cwd), phase: 'starting', command: command.display, taskId, runId: randomUUID() };
    this.#emit = emit;
    this.#command = command;
    this.#install = install;
  }

  start() {
    this.exited = this.#steps();
  }

  // The dependencies first when the project needs them, then the command.
  // Without an install this runs up to the command's start at once, so the
  // reply to the start already says "running".
  async #steps() {
    if (this.#install) {
      const installed = await this.#step(this.#install, 'installing');
      if (!installed) return;
      if (installed.code !== 0) {
        this.#failed(`Installazione delle dipendenze non riuscita. ${endedText(installed)}`);
        return;
      }
    }
    const ended = await this.#step(this.#command, 'running');
    if (!ended) return;
    if (ended.code === 0) {
      this.#log('system', 'Il comando è terminato.');
      this.#change({ running: false, phase: 'exited' });
    } else {
      this.#failed(endedText(ended));
    }
  }

  /**
   * Runs one command in a process group of its own, its output logged, in
   * the given phase; resolves with how it ended, or null once it was stopped
   * or could not start (the snapshot then already says so).
   * @param {import('./detect.mjs').RunCommand} command @param {string} phase
   * @returns {Promise<{ code: number | null, signal: NodeJS.Signals | null } | null>}
   */
  async #step(command, phase) {
    const [binary, ...args] = command.argv;
    if (!findOnPath(binary, process.env.PATH ?? '')) {
      this.#failed(`Programma non trovato su questo computer: ${binary}`);
      return null;
    }
    this.#log('system', `${phase === 'installing' ? 'Installazione' : 'Avvio'}: ${command.display}`);
    const child = spawnTool(binary, args, { cwd: this.state.runCwd, env: process.env });
    this.child = child;
    child.stdin?.end();
    for (const stream of /** @type {const} */ (['stdout', 'stderr'])) {
      child[stream]?.setEncoding('utf8');
      child[stream]?.on('data', (text) => this.#output(stream, text));
    }
    this.#change({ running: true, phase });
    const ended = await new Promise((resolve) => {
      child.once('exit', async (code, signal) => {
        // Whatever the command left behind in its group goes with it.
        if (child.pid) await endGroup(child.pid, STOP_GRACE_MS);
        resolve({ code, signal });
      });
    });
    if (!this.stopping) return ended;
    this.#log('system', 'Esecuzione fermata.');
    this.#change({ running: false, phase: 'exited' });
    return null;
  }

  /** @param {string} error */
  #failed(error) {
    this.#log('system', error);
    this.#change({ running: false, phase: 'error', error });
  }

  async stop() {
    if (!this.state.running || !this.child?.pid) return;
    this.stopping = true;
    this.#change({ phase: 'stopping' });
    await endGroup(this.child.pid, STOP_GRACE_MS);
    await this.exited;
  }

  /** @param {'stdout' | 'stderr'} stream @param {string} text */
  #output(stream, text) {
    this.#log(stream, text);
    if (this.#outputTimer) return;
    this.#outputTimer = setTimeout(() => {
      this.#outputTimer = null;
      this.#emit(this.snapshot());
    }, OUTPUT_EVENT_MS);
  }

  /** @param {LogChunk['stream']} stream @param {string} text */
  #log(stream, text) {
    const logs = this.state.logs;
    logs.push({ t: new Date().toISOString(), stream, text });
    if (logs.length > MAX_LOG_CHUNKS) logs.splice(0, logs.length - MAX_LOG_CHUNKS);
    this.state.revision += 1;
  }

  /** @param {Partial<RunSnapshot>} change */
  #change(change) {
    // This event carries all output so far: a pending output event would only repeat it.
    if (this.#outputTimer) clearTimeout(this.#outputTimer);
    this.#outputTimer = null;
    Object.assign(this.state, change, { revision: this.state.revision + 1 });
    this.#emit(this.snapshot());
  }

  /** @returns {RunSnapshot} */
  snapshot() {
    return { ...this.state, logs: [...this.state.logs] };
  }
}

export class ProjectRuns {
  /** @type {Map<string, Run>} */
  #runs = new Map();
  /** @type {Map<string, Promise<unknown>>} */
  #queues = new Map();
  #emit;

  /** @param {{ emit: (payload: { type: string, run: RunSnapshot }) => void }} options */
  constructor({ emit }) {
    this.#emit = (/** @type {RunSnapshot} */ run) => emit({ type: PROJECT_RUN_EVENT, run });
  }

  /** Work on one folder happens one request at a time, in order. @template T @param {string} cwd @param {() => Promise<T>} work @returns {Promise<T>} */
  #serialised(cwd, work) {
    const previous = this.#queues.get(cwd) ?? Promise.resolve();
    const next = previous.then(work, work);
    const tail = next.catch(() => {});
    this.#queues.set(cwd, tail);
    tail.then(() => {
      if (this.#queues.get(cwd) === tail) this.#queues.delete(cwd);
    });
    return next;
  }

  /** @param {{ cwd: unknown }} params */
  async detect({ cwd }) {
    const folder = await checkedProjectFolder(cwd);
    const commands = (await detectRunCommands(folder)).map(({ display, kind, file }) => ({ display, kind, file }));
    return {
      commands,
      command: commands[0] ?? null,
      error: commands.length ? null : 'Nessun comando di avvio trovato nel progetto.',
    };
  }

  /** @param {{ cwd: unknown, taskId?: unknown, forceRestart?: unknown, command?: unknown }} params */
  async start(params) {
    const folder = await checkedProjectFolder(params.cwd);
    const wanted = optionalText(params.command, 'command');
    const taskId = optionalText(params.taskId, 'taskId');
    return this.#serialised(folder, async () => {
      const current = this.#runs.get(folder);
      if (current?.state.running && params.forceRestart !== true) return current.snapshot();
      const command = await this.#chosenCommand(folder, wanted);
      await current?.stop();
      // Only the folder's current run speaks: late output of a replaced run
      // must not make the page show that one again.
      const emit = (/** @type {RunSnapshot} */ snapshot) => {
        if (this.#runs.get(folder) === run) this.#emit(snapshot);
      };
      const install = await installCommand(folder, command);
      const run = new Run({ cwd: folder, taskId, command, install, emit });
      this.#runs.set(folder, run);
      run.start();
      return run.snapshot();
    });
  }

  /**
   * The detected command whose "display" text is `wanted`, or the suggested
   * one when none is asked for. Text that is not on the list never runs.
   * @param {string} folder @param {string | null} wanted
   */
  async #chosenCommand(folder, wanted) {
    const commands = await detectRunCommands(folder);
    if (!commands.length) throw new RunError('run-no-command', 'Nessun comando di avvio trovato nel progetto.');
    if (wanted === null) return commands[0];
    const command = commands.find((candidate) => candidate.display === wanted);
    if (!command) {
      throw new RunError('run-command-unknown', `Il comando non è tra quelli trovati nel progetto: ${wanted}`);
    }
    return command;
  }

  /** @param {{ cwd: unknown }} params */
  async stop({ cwd }) {
    const folder = await checkedProjectFolder(cwd);
    return this.#serialised(folder, async () => {
      const run = this.#runs.get(folder);
      if (!run) return idleSnapshot(folder);
      await run.stop();
      return run.snapshot();
    });
  }

  /** @param {{ cwd: unknown }} params */
  async get({ cwd }) {
    const folder = await checkedProjectFolder(cwd);
    return this.#runs.get(folder)?.snapshot() ?? idleSnapshot(folder);
  }

  /** The snapshots of the runs going now. */
  running() {
    return [...this.#runs.values()].filter((run) => run.state.running).map((run) => run.snapshot());
  }

  /** On the host's way out: every run's group ends with it. */
  stopAll() {
    for (const run of this.#runs.values()) {
      if (run.state.running && run.child?.pid) signalGroup(run.child.pid, 'SIGTERM');
    }
  }
}
