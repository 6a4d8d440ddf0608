// What an MCP client says over any transport: the handshake, the tool list
// through all its pages and a tool call. A transport supplies `request`
// (one JSON-RPC request, resolving with its result) and `notify`.

export const MCP_PROTOCOL_VERSION = '2025-06-18';
const CLIENT_INFO = { name: 'plinthwick-office', version: '0.1.0' };

export class McpProtocolClient {
  /** @type {unknown} */
  serverInfo = null;

  /**
   * @param {string} _method
   * @param {unknown} [_params]
   * @returns {Promise<any>}
   */
  request(_method, _params) {
    throw new Error('request is the transport’s');
  }

  /**
   * @param {string} _method
   * @returns {Promise<void> | void}
   */
  notify(_method) {
    throw new Error('notify is the transport’s');
  }

  async initialize() {
    const result = await this.request('initialize', {
      protocolVersion: MCP_PROTOCOL_VERSION,
      capabilities: {},
      clientInfo: CLIENT_INFO,
    });
    await this.notify('notifications/initialized');
    this.serverInfo = result?.serverInfo ?? null;
    return result;
  }

  /** Every tool of the server, through all its pages. */
  async listTools() {
    const tools = [];
    let cursor;
    do {
      const page = await this.request('tools/list', cursor ? { cursor } : {});
      tools.push(...(Array.isArray(page?.tools) ? page.tools : []));
      cursor = typeof page?.nextCursor === 'string' && page.nextCursor ? page.nextCursor : undefined;
    } while (cursor);
    return tools;
  }

  callTool(name, args) {
    return this.request('tools/call', { name, arguments: args ?? {} });
  }
}
