import { existsSync, statSync } from 'node:fs';
import path from 'node:path';

import { commandLine } from './approvals.mjs';
import { connectHttpServer } from './http_client.mjs';
import { connectStdioServer, McpServerError } from './stdio_client.mjs';

// Starting the MCP servers of a run or of a tool listing: a server spec
// ({id, slug, name, transport, command, args | url}) is checked, its command
// line must be approved on this computer, and it runs with the secrets kept
// for it here in its environment. "node" and "npx" are the ones beside the
// Node.js that runs this host, so a server runs on the same Node.js even
// when the desktop's PATH does not reach one.

const MAX_COMMAND_LENGTH = 300;
const MAX_ARGUMENT_LENGTH = 500;
const MAX_ARGUMENTS = 100;
const NODE_TOOLS = new Set(['node', 'npx', 'npm']);

/** A server spec as this host can run it, or an error naming what is wrong. */
export function stdioSpec(spec) {
  if (!spec || typeof spec !== 'object' || Array.isArray(spec)) {
    throw new McpServerError('Server MCP non valido.', 'mcp-invalid-input');
  }
  const name =
    typeof spec.name === 'string' && spec.name.trim() ? spec.name.trim() : String(spec.slug ?? spec.id ?? '');
  if (typeof spec.id !== 'string' || !spec.id) throw new McpServerError('Server MCP senza id.', 'mcp-invalid-input');
  if (spec.transport !== 'stdio') {
    throw new McpServerError(`Il server MCP “${name}” non è un comando locale.`, 'mcp-transport-unsupported');
  }
  const command = typeof spec.command === 'string' ? spec.command : '';
  if (!command.trim()) throw new McpServerError(`Il server MCP “${name}” non ha un comando.`, 'mcp-invalid-input');
  const args = Array.isArray(spec.args) ? spec.args : [];
  if (
    command.length > MAX_COMMAND_LENGTH ||
    args.length > MAX_ARGUMENTS ||
    args.some((arg) => typeof arg !== 'string' || arg.length > MAX_ARGUMENT_LENGTH)
  ) {
    throw new McpServerError(`Il comando del server MCP “${name}” non è valido.`, 'mcp-invalid-input');
  }
  return { id: spec.id, slug: typeof spec.slug === 'string' ? spec.slug : spec.id, name, command, args };
}

function binaryFor(command, execPath) {
  if (!NODE_TOOLS.has(command)) return command;
  const beside = path.join(path.dirname(execPath), command);
  return existsSync(beside) ? beside : command;
}

function checkedFolder(cwd) {
  if (cwd === undefined || cwd === null || cwd === '') return undefined;
  try {
    if (typeof cwd === 'string' && path.isAbsolute(cwd) && statSync(cwd).isDirectory()) return cwd;
  } catch {
    // reported below
  }
  throw new McpServerError(`Cartella non trovata: ${cwd}`, 'mcp-invalid-input');
}

export class McpServers {
  constructor({ env = process.env, execPath = process.execPath, credentials, approvals, signIns }) {
    this.env = env;
    this.execPath = execPath;
    this.credentials = credentials;
    this.approvals = approvals;
    this.signIns = signIns;
  }

  /**
   * Starts one server. `approve(line, server)` asks the user about a command
   * line not approved yet; without it such a server is refused.
   * @param {unknown} rawSpec
   * @param {Parameters<McpServers['launch']>[1]} context
   */
  async connect(rawSpec, context = {}) {
    const spec = /** @type {any} */ (rawSpec);
    if (spec?.transport === 'http') return this.#connectRemote(spec, context);
    const launch = await this.launch(rawSpec, context);
    const client = await connectStdioServer({
      name: launch.spec.name,
      binary: launch.binary,
      args: launch.spec.args,
      cwd: launch.cwd,
      env: { ...this.env, ...launch.secrets },
    });
    return Object.assign(client, { spec: launch.spec });
  }

  /**
   * How one server would start, once its command line is approved: the
   * checked spec, the binary, the folder and the secrets for its environment.
   * For a tool that starts the server itself.
   * @param {unknown} rawSpec
   * @param {{ accountId?: string, projectId?: string | null, cwd?: string,
   *   approve?: (line: string, server: { name: string }) => Promise<boolean> }} context
   */
  async launch(rawSpec, { accountId, projectId = null, cwd, approve } = {}) {
    const spec = stdioSpec(rawSpec);
    const folder = checkedFolder(cwd);
    const line = commandLine(spec.command, spec.args);
    if (!this.approvals.isApproved(spec.command, spec.args)) {
      const approved = approve ? await approve(line, spec) : false;
      if (!approved) {
        throw new McpServerError(
          approve
            ? `Avvio del server MCP “${spec.name}” non approvato: ${line}`
            : `Il comando del server MCP “${spec.name}” va approvato su questo computer prima del primo avvio: ${line}`,
          'mcp-command-not-approved',
        );
      }
      this.approvals.approve(spec.command, spec.args);
    }
    const secrets =
      typeof accountId === 'string' && accountId
        ? await this.credentials.environment({ accountId, projectId, serverId: spec.id })
        : {};
    return { spec, binary: binaryFor(spec.command, this.execPath), cwd: folder, secrets };
  }

  /**
   * A remote server as a tool reaches it: its address, with the sign-in kept
   * here when there is one (renewed first when it is about to expire).
   * @param {any} rawSpec
   * @param {{ accountId?: string }} context
   */
  async remote(rawSpec, { accountId } = {}) {
    const url = typeof rawSpec?.url === 'string' ? rawSpec.url : '';
    if (rawSpec?.transport !== 'http' || !/^https?:\/\//i.test(url) || typeof rawSpec.id !== 'string') return null;
    const slug = typeof rawSpec.slug === 'string' && rawSpec.slug ? rawSpec.slug : rawSpec.id;
    const token = await this.#bearer(rawSpec.id, accountId)().catch(
      // A renewal that fails leaves the token as it was: the server says it no longer takes it.
      async () => (await this.credentials.signIn({ accountId, serverId: rawSpec.id }))?.accessToken ?? null,
    );
    return { spec: { id: rawSpec.id, slug }, url, headers: token ? { Authorization: `Bearer ${token}` } : {} };
  }

  #bearer(serverId, accountId) {
    return (options = {}) =>
      typeof accountId === 'string' && accountId
        ? this.signIns.accessToken({ accountId, serverId }, options)
        : Promise.resolve(null);
  }

  /**
   * @param {any} rawSpec
   * @param {{ accountId?: string }} context
   */
  async #connectRemote(rawSpec, { accountId } = {}) {
    if (typeof rawSpec.id !== 'string' || !rawSpec.id) {
      throw new McpServerError('Server MCP senza id.', 'mcp-invalid-input');
    }
    const name = typeof rawSpec.name === 'string' && rawSpec.name.trim() ? rawSpec.name.trim() : rawSpec.id;
    const slug = typeof rawSpec.slug === 'string' && rawSpec.slug ? rawSpec.slug : rawSpec.id;
    const client = await connectHttpServer({
      name,
      url: String(rawSpec.url ?? ''),
      bearer: this.#bearer(rawSpec.id, accountId),
    });
    return Object.assign(client, { spec: { id: rawSpec.id, slug, name } });
  }

  /** The tools of each server; a server that cannot be reached says why, beside the others. */
  async listTools(params) {
    const servers = Array.isArray(params?.servers) ? params.servers : [];
    const context = { accountId: params?.accountId, projectId: params?.projectId ?? null, cwd: params?.cwd };
    const listed = [];
    for (const server of servers) {
      const named = { id: server?.id ?? null, slug: server?.slug ?? null, name: server?.name ?? null };
      let client = null;
      try {
        client = await this.connect(server, context);
        listed.push({ ...named, tools: await client.listTools() });
      } catch (error) {
        listed.push({ ...named, code: error.code ?? 'mcp-server-error', error: error.message });
      } finally {
        client?.close();
      }
    }
    return { servers: listed };
  }

  /** One tool call: {server, tool, arguments, accountId, projectId?, cwd?}. */
  async call(params) {
    const tool = typeof params?.tool === 'string' ? params.tool.trim() : '';
    if (!tool) throw new McpServerError('Strumento MCP mancante.', 'mcp-invalid-input');
    const client = await this.connect(params.server, {
      accountId: params.accountId,
      projectId: params.projectId ?? null,
      cwd: params.cwd,
    });
    try {
      return await client.callTool(tool, params.arguments ?? {});
    } finally {
      client.close();
    }
  }
}
