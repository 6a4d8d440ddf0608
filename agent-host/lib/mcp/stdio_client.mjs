import { createInterface } from 'node:readline';

import { signalGroup, spawnTool } from '../providers/tool_process.mjs';
import { McpProtocolClient } from './protocol_client.mjs';

// A client of one MCP server over stdio: the server runs as a child in a
// process group of its own (ended whole on close, and with the host), and
// speaks newline-delimited JSON-RPC 2.0 on its standard input and output.

const DEFAULT_REQUEST_TIMEOUT_MS = 60_000;
const KILL_GRACE_MS = 2000;
const STDERR_KEPT = 4000;

export class McpServerError extends Error {
  constructor(message, code) {
    super(message);
    this.code = code;
  }
}

/**
 * Starts the server and completes the protocol's handshake.
 * @param {StdioOptions} options
 */
export async function connectStdioServer(options) {
  const client = new StdioClient(options);
  try {
    await client.initialize();
    return client;
  } catch (error) {
    client.close();
    throw error;
  }
}

/** @typedef {{ name: string, binary: string, args: string[], cwd?: string, env: NodeJS.ProcessEnv, requestTimeoutMs?: number }} StdioOptions */

class StdioClient extends McpProtocolClient {
  #next = 1;
  #waiting = new Map();
  #stderr = '';
  #exited = false;

  /** @param {StdioOptions} options */
  constructor({ name, binary, args, cwd, env, requestTimeoutMs = DEFAULT_REQUEST_TIMEOUT_MS }) {
    super();
    this.name = name;
    this.requestTimeoutMs = requestTimeoutMs;
    this.child = spawnTool(binary, args, { cwd, env });
    this.child.stderr?.setEncoding('utf8');
    this.child.stderr?.on('data', (chunk) => {
      this.#stderr = (this.#stderr + chunk).slice(-STDERR_KEPT);
    });
    // A server that cannot read its input any more is ended by the close below.
    this.child.stdin?.on('error', () => {});
    this.child.on('error', (error) => this.#fail(`Impossibile avviare il server MCP “${name}”: ${error.message}`));
    this.child.on('exit', (code, signal) => {
      this.#exited = true;
      const how = signal ? `segnale ${signal}` : `codice ${code}`;
      const detail = this.#stderr.trim() ? `: ${this.#stderr.trim()}` : '';
      this.#fail(`Il server MCP “${name}” è terminato (${how})${detail}`);
    });
    if (this.child.stdout) createInterface({ input: this.child.stdout }).on('line', (line) => this.#receive(line));
  }

  request(method, params) {
    if (this.#exited)
      return Promise.reject(new McpServerError(`Il server MCP “${this.name}” non è attivo.`, 'mcp-server-exited'));
    const id = this.#next++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#waiting.delete(id);
        reject(new McpServerError(`Il server MCP “${this.name}” non ha risposto a ${method}.`, 'mcp-server-timeout'));
      }, this.requestTimeoutMs);
      this.#waiting.set(id, { resolve, reject, timer });
      this.#write({ jsonrpc: '2.0', id, method, params });
    });
  }

  close() {
    const group = this.child.pid;
    this.child.stdin?.end();
    if (!group || this.#exited) return;
    signalGroup(group, 'SIGTERM');
    setTimeout(() => signalGroup(group, 'SIGKILL'), KILL_GRACE_MS).unref();
  }

  notify(method, params) {
    this.#write({ jsonrpc: '2.0', method, ...(params ? { params } : {}) });
  }

  #write(message) {
    this.child.stdin?.write(`${JSON.stringify(message)}\n`);
  }

  #receive(line) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      return; // a server's stray output on stdout is not a message
    }
    if (!message || typeof message !== 'object') return;
    if ('method' in message && 'id' in message) {
      // This client offers no capabilities (sampling, roots, elicitation).
      this.#write({ jsonrpc: '2.0', id: message.id, error: { code: -32601, message: 'Method not found' } });
      return;
    }
    const waiting = this.#waiting.get(message.id);
    if (!waiting) return;
    this.#waiting.delete(message.id);
    clearTimeout(waiting.timer);
    if (message.error) {
      const text = typeof message.error.message === 'string' ? message.error.message : 'errore sconosciuto';
      waiting.reject(new McpServerError(`Server MCP “${this.name}”: ${text}`, 'mcp-server-error'));
    } else {
      waiting.resolve(message.result);
    }
  }

  #fail(text) {
    for (const [id, waiting] of this.#waiting) {
      clearTimeout(waiting.timer);
      waiting.reject(new McpServerError(text, 'mcp-server-exited'));
      this.#waiting.delete(id);
    }
  }
}
