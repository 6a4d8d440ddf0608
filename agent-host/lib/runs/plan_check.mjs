import { stat } from 'node:fs/promises';
import path from 'node:path';

import { findOnPath } from '../providers/cli.mjs';
import { spawnTool } from '../providers/tool_process.mjs';
import { detectRunCommands } from './detect.mjs';
import { endGroup } from './group.mjs';

// A plan check: one of the project's own commands (a package script or a
// make target found in the folder, matched by its display text) run to the
// end in the folder, in a process group of its own, with its exit status
// and the tail of its output. Nothing outside the detected list is run. A
// check runs at most once per session key at a time and stops on abort.

const KIND = /^[a-z][a-z0-9_-]{0,31}$/;
const MAX_OUTPUT_CHARS = 64 * 1024;
const CHECK_TIMEOUT_MS = 15 * 60 * 1000;
const STOP_GRACE_MS = 3000;

export class PlanCheckError extends Error {
  /** @param {string} code @param {string} message */
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

export class PlanChecks {
  constructor({ timeoutMs = CHECK_TIMEOUT_MS } = {}) {
    this.timeoutMs = timeoutMs;
    /** @type {Map<string, () => void>} */
    this.running = new Map();
  }

  /** @param {any} params */
  async run({ cwd, kind, command, sessionKey }) {
    if (typeof kind !== 'string' || !KIND.test(kind))
      throw new PlanCheckError('check-kind', 'Tipo di verifica non valido.');
    if (typeof sessionKey !== 'string' || !sessionKey)
      throw new PlanCheckError('check-session', 'Sessione della verifica mancante.');
    if (typeof cwd !== 'string' || !path.isAbsolute(cwd) || !(await stat(cwd).catch(() => null))?.isDirectory()) {
      throw new PlanCheckError('check-folder', `Cartella del progetto non valida: ${String(cwd)}`);
    }
    const found = (await detectRunCommands(cwd)).find((entry) => entry.display === command);
    if (!found)
      throw new PlanCheckError('check-command', `Il comando non è tra quelli trovati nel progetto: ${String(command)}`);
    const [binary, ...args] = found.argv;
    if (!findOnPath(binary, process.env.PATH ?? '')) {
      throw new PlanCheckError('check-program', `Programma non trovato su questo computer: ${binary}`);
    }
    if (this.running.has(sessionKey))
      throw new PlanCheckError('check-busy', 'Una verifica di questa sessione è già in corso.');
    const started = Date.now();
    const child = spawnTool(binary, args, { cwd, env: process.env });
    child.stdin?.end();
    let output = '';
    for (const stream of /** @type {const} */ (['stdout', 'stderr'])) {
      child[stream]?.setEncoding('utf8');
      child[stream]?.on('data', (text) => {
        output = (output + text).slice(-MAX_OUTPUT_CHARS);
      });
    }
    let stopped = false;
    const stop = () => {
      stopped = true;
      if (child.pid) void endGroup(child.pid, STOP_GRACE_MS);
    };
    this.running.set(sessionKey, stop);
    const timer = setTimeout(stop, this.timeoutMs);
    try {
      const { code, signal } = await new Promise((resolve) => {
        child.once('exit', async (exitCode, exitSignal) => {
          if (child.pid) await endGroup(child.pid, STOP_GRACE_MS);
          resolve({ code: exitCode, signal: exitSignal });
        });
      });
      return {
        kind,
        command: found.display,
        passed: !stopped && code === 0,
        exitCode: code,
        signal: signal ?? null,
        stopped,
        output,
        durationMs: Date.now() - started,
      };
    } finally {
      clearTimeout(timer);
      this.running.delete(sessionKey);
    }
  }

  /** Stops the check of a session; false when none runs. @param {string} sessionKey */
  abort(sessionKey) {
    const stop = this.running.get(sessionKey);
    stop?.();
    return Boolean(stop);
  }

  stopAll() {
    for (const stop of this.running.values()) stop();
  }
}
