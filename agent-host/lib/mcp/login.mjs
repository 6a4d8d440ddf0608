import { firebaseCliSignedIn, isFirebaseServer } from './firebase_login.mjs';
import { signInWithBrowser } from './oauth.mjs';
import { McpServerError } from './stdio_client.mjs';

// "mcpLogin": the sign-in of one MCP server on this computer. A remote server
// signs in through the system browser; what it gives is kept by the host.
// The Firebase server signs in with its own CLI in a terminal first; here its
// sign-in is confirmed and recorded, without any secret.

export class McpLogins {
  #running = new Set();

  constructor({ env = process.env, credentials, redactor }) {
    this.env = env;
    this.credentials = credentials;
    this.redactor = redactor;
  }

  async login(params) {
    const server = params?.server;
    if (!server || typeof server !== 'object' || typeof server.id !== 'string' || !server.id) {
      throw new McpServerError('Server MCP non valido.', 'mcp-invalid-input');
    }
    if (typeof params.accountId !== 'string' || !params.accountId) {
      throw new McpServerError('Account mancante o non valido.', 'mcp-invalid-input');
    }
    const owner = {
      accountId: params.accountId,
      projectId: typeof params.projectId === 'string' && params.projectId ? params.projectId : null,
    };
    if (isFirebaseServer(server)) return this.#confirmFirebase(server, owner);
    if (server.transport !== 'http') {
      throw new McpServerError(
        `L’accesso di “${server.name ?? server.id}” si esegue con il suo comando nel terminale.`,
        'mcp-login-unsupported',
      );
    }
    const controller = new AbortController();
    this.#running.add(controller);
    try {
      const signIn = await signInWithBrowser(server, {
        env: this.env,
        signal: controller.signal,
        keepSecret: (value) => this.redactor.add(value),
      });
      await this.credentials.keepSignIn(server.id, { ...signIn, ...owner });
      return null;
    } finally {
      this.#running.delete(controller);
    }
  }

  async #confirmFirebase(server, owner) {
    if (!firebaseCliSignedIn(this.env)) {
      throw new McpServerError(
        'Accesso a Firebase non completato: nessun accesso della CLI di Firebase su questo computer. Completa “firebase login” nel terminale e riprova.',
        'mcp-firebase-not-signed-in',
      );
    }
    await this.credentials.keepSignIn(server.id, { kind: 'firebase', ...owner });
    return null;
  }

  cancelAll() {
    for (const controller of this.#running) controller.abort();
  }
}
