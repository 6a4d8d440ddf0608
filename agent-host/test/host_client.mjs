import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export const HOST_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const FIXTURE_BIN = path.join(HOST_DIR, 'test', 'fixtures', 'bin');

// Settings in a scratch product folder, so no test sees the user's own.
export function scratchSettings(settings) {
  const dir = mkdtempSync(path.join(tmpdir(), 'pi-host-test-'));
  const file = path.join(dir, 'agent-host.json');
  writeFileSync(file, JSON.stringify(settings));
  return { dir, env: { PLINTHWICK_HOME: dir, PLINTHWICK_AGENT_HOST_SETTINGS: file } };
}

// Runs rpc.mjs as the application does and speaks its line protocol.
export class HostClient {
  #next = 1;
  #waiting = new Map();
  responses = [];
  events = [];
  stderr = '';

  constructor({ env = {}, withFixtures = false } = {}) {
    const PATH = withFixtures ? `${FIXTURE_BIN}:${process.env.PATH}` : process.env.PATH;
    this.child = spawn(process.execPath, [path.join(HOST_DIR, 'rpc.mjs')], {
      env: { ...process.env, PATH, ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => {
      this.stderr += chunk;
    });
    createInterface({ input: this.child.stdout }).on('line', (line) => this.#receive(JSON.parse(line)));
  }

  #receive(message) {
    if (message.type === 'event') {
      this.events.push(message.payload);
      return;
    }
    this.responses.push(message);
    const waiting = this.#waiting.get(message.id);
    if (waiting) {
      this.#waiting.delete(message.id);
      waiting(message);
    }
  }

  writeLine(line) {
    this.child.stdin.write(`${line}\n`);
  }

  // Resolves with the whole response line.
  send(method, params = {}) {
    const id = `req-${this.#next++}`;
    const reply = new Promise((resolve) => this.#waiting.set(id, resolve));
    this.writeLine(JSON.stringify({ ...params, id, method }));
    return reply;
  }

  async call(method, params) {
    const reply = await this.send(method, params);
    if (reply.success === false) throw new Error(reply.error);
    return reply.result;
  }

  async waitForEvent(predicate, timeoutMs = 5000) {
    const start = Date.now();
    while (Date.now() - start < timeoutMs) {
      const found = this.events.find(predicate);
      if (found) return found;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    throw new Error('event did not arrive');
  }

  eventsOf(sessionKey) {
    return this.events.filter((event) => event.sessionKey === sessionKey);
  }

  close() {
    this.child.kill('SIGKILL');
  }
}
