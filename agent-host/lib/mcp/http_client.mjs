import { signInAddress } from './oauth.mjs';
import { MCP_PROTOCOL_VERSION, McpProtocolClient } from './protocol_client.mjs';
import { McpServerError } from './stdio_client.mjs';

// A remote MCP server over the protocol's HTTP transport: every JSON-RPC
// message is a POST, answered with JSON or with an event stream that carries
// the answer. The bearer token comes from this computer's sign-in; a server
// that refuses it (401) gets one renewed token and the request once more.

const REQUEST_TIMEOUT_MS = 60_000;

/**
 * @typedef {{ name: string, url: string,
 *   bearer: (options?: { refused?: boolean }) => Promise<string | null>,
 *   requestTimeoutMs?: number }} HttpOptions
 */

/** @param {HttpOptions} options */
export async function connectHttpServer(options) {
  const client = new HttpClient(options);
  await client.initialize();
  return client;
}

/** The JSON-RPC answer of an event stream: the data of the event that answers `id`. */
export function answerInStream(text, id) {
  for (const block of text.split(/\r?\n\r?\n/)) {
    const data = block
      .split(/\r?\n/)
      .filter((line) => line.startsWith('data:'))
      .map((line) => line.slice(5).trimStart())
      .join('\n');
    if (!data) continue;
    try {
      const message = JSON.parse(data);
      if (message?.id === id) return message;
    } catch {
      // not JSON: another kind of event
    }
  }
  return null;
}

class HttpClient extends McpProtocolClient {
  #next = 1;
  /** @type {string | null} */
  #session = null;

  /** @param {HttpOptions} options */
  constructor({ name, url, bearer, requestTimeoutMs = REQUEST_TIMEOUT_MS }) {
    super();
    this.name = name;
    this.url = signInAddress({ url }).href;
    this.bearer = bearer;
    this.requestTimeoutMs = requestTimeoutMs;
  }

  async notify(method) {
    await this.#post({ jsonrpc: '2.0', method }, await this.bearer());
  }

  async request(method, params) {
    const id = this.#next++;
    const message = { jsonrpc: '2.0', id, method, params };
    let response = await this.#post(message, await this.bearer());
    if (response.status === 401) response = await this.#post(message, await this.#renewedBearer());
    if (response.status === 401) {
      throw new McpServerError(
        `Il server MCP “${this.name}” rifiuta l’accesso: accedi di nuovo da questo computer.`,
        'mcp-oauth-refused',
      );
    }
    if (!response.ok) {
      throw new McpServerError(`Il server MCP “${this.name}” ha risposto ${response.status}.`, 'mcp-server-error');
    }
    const session = response.headers.get('mcp-session-id');
    if (session) this.#session = session;
    const text = await response.text();
    const answer = (response.headers.get('content-type') ?? '').includes('text/event-stream')
      ? answerInStream(text, id)
      : parsed(text);
    if (!answer || answer.id !== id) {
      throw new McpServerError(`Il server MCP “${this.name}” non ha risposto a ${method}.`, 'mcp-server-error');
    }
    if (answer.error) {
      throw new McpServerError(`Il server MCP “${this.name}”: ${answer.error.message ?? 'errore'}`, 'mcp-server-error');
    }
    return answer.result;
  }

  async #renewedBearer() {
    try {
      return await this.bearer({ refused: true });
    } catch (error) {
      throw new McpServerError(
        `L’accesso al server MCP “${this.name}” è scaduto: accedi di nuovo da questo computer. ${error.message}`,
        'mcp-oauth-refused',
      );
    }
  }

  /**
   * @param {object} message
   * @param {string | null} token
   */
  async #post(message, token) {
    try {
      return await fetch(this.url, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          Accept: 'application/json, text/event-stream',
          'MCP-Protocol-Version': MCP_PROTOCOL_VERSION,
          ...(this.#session ? { 'Mcp-Session-Id': this.#session } : {}),
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
        },
        body: JSON.stringify(message),
        signal: AbortSignal.timeout(this.requestTimeoutMs),
        redirect: 'error',
      });
    } catch (error) {
      throw new McpServerError(
        `Il server MCP “${this.name}” non è raggiungibile: ${error.message}`,
        'mcp-server-error',
      );
    }
  }

  close() {
    this.#session = null;
  }
}

function parsed(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}
