import { McpServerError } from './stdio_client.mjs';

// The MCP servers of one agent run (input.mcpServers): each started when the
// run first uses it, after the user approved its command line in the run's
// own request dialog when this computer has not seen that line before, and
// all ended with the run. A teammate's run never starts a server here: the
// commands and secrets are this computer owner's.

const APPROVAL_MESSAGE =
  'Il server viene avviato su questo computer con questo comando. Approva solo un comando di cui ti fidi: l’approvazione vale per questo comando esatto.';

export class RunMcpServers {
  #clients = new Map();

  constructor({ servers, input, ask, forTeammate }) {
    this.servers = servers;
    this.specs = Array.isArray(input.mcpServers) ? input.mcpServers : [];
    this.context = {
      accountId: typeof input.accountId === 'string' ? input.accountId : undefined,
      projectId: typeof input.projectId === 'string' ? input.projectId : null,
      cwd: typeof input.cwd === 'string' && input.cwd ? input.cwd : undefined,
    };
    this.ask = ask;
    this.forTeammate = forTeammate;
  }

  /**
   * Every local server of the run, approved, as a tool that starts its
   * servers itself needs them; none for a teammate's run. A server that is
   * not approved fails the run before the tool starts.
   */
  async launches() {
    if (this.forTeammate) return [];
    const local = this.specs.filter((spec) => spec?.transport === 'stdio');
    const launches = [];
    for (const spec of local) {
      launches.push(
        await this.servers.launch(spec, { ...this.context, approve: (line, server) => this.#approve(line, server) }),
      );
    }
    return launches;
  }

  /** The run's remote servers, each with this computer's sign-in when there is one; none for a teammate's run. */
  async remotes() {
    if (this.forTeammate) return [];
    const remotes = await Promise.all(this.specs.map((spec) => this.servers.remote(spec, this.context)));
    return remotes.filter(Boolean);
  }

  /** The started server named by id or slug. */
  client(ref) {
    if (this.forTeammate) {
      return Promise.reject(
        new McpServerError('I server MCP non si avviano nei run dei membri.', 'mcp-not-for-teammates'),
      );
    }
    const spec = this.specs.find((item) => item && (item.id === ref || item.slug === ref));
    if (!spec)
      return Promise.reject(
        new McpServerError(`Server MCP non disponibile in questo run: ${ref}`, 'mcp-server-unknown'),
      );
    if (!this.#clients.has(spec.id)) {
      const started = this.servers.connect(spec, {
        ...this.context,
        approve: (line, server) => this.#approve(line, server),
      });
      // A failed start is not kept: the next use tries again.
      started.catch(() => this.#clients.delete(spec.id));
      this.#clients.set(spec.id, started);
    }
    return this.#clients.get(spec.id);
  }

  async #approve(line, server) {
    const answer = await this.ask({
      kind: 'command',
      prompt: `Avviare il server MCP “${server.name}”?`,
      params: { serverName: server.name, message: APPROVAL_MESSAGE, command: line, cwd: this.context.cwd ?? null },
    });
    return answer?.action === 'accept';
  }

  closeAll() {
    for (const started of this.#clients.values()) {
      started.then(
        (client) => client.close(),
        () => {},
      );
    }
    this.#clients.clear();
  }
}
