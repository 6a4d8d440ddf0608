import { refreshSignIn } from './oauth.mjs';

// The access tokens of remote MCP servers as runs and tool calls use them: a
// token close to its expiry (its renewAt), or one the server refused, is renewed with the
// sign-in's refresh token first. The renewed tokens go only to the host's
// private credentials file and to the redactor, never into events or logs.
// One renewal per server at a time: a rotated refresh token works only once.

export class McpSignIns {
  #renewing = new Map();

  constructor({ credentials, redactor, now = Date.now }) {
    this.credentials = credentials;
    this.redactor = redactor;
    this.now = now;
  }

  /**
   * The token to send to the server; null when it was not signed in here.
   * `refused`: the server just answered 401 to the token it was given.
   * @param {{ accountId: string, serverId: string }} ref
   */
  async accessToken(ref, { refused = false } = {}) {
    const signIn = await this.credentials.signIn(ref);
    if (!signIn) return null;
    const expiring = Number.isFinite(signIn.renewAt) && signIn.renewAt <= this.now();
    if ((!refused && !expiring) || typeof signIn.refreshToken !== 'string') return signIn.accessToken;
    return this.#renew(ref.serverId, signIn);
  }

  #renew(serverId, signIn) {
    let renewing = this.#renewing.get(serverId);
    if (!renewing) {
      renewing = refreshSignIn(signIn, (value) => this.redactor.add(value))
        .then(async (renewed) => {
          await this.credentials.keepSignIn(serverId, { ...signIn, ...renewed });
          return renewed.accessToken;
        })
        .finally(() => this.#renewing.delete(serverId));
      this.#renewing.set(serverId, renewing);
    }
    return renewing;
  }
}
