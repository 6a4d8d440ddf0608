import { readdirSync, rmSync } from 'node:fs';
import path from 'node:path';

import { readPrivateJson, writePrivateJson } from './private_file.mjs';
import { productDir } from './settings.mjs';

// The credentials that let this computer run agents for teammates (remote
// runs): tokens the user pasted, kept in <product>/pi/remote-credentials.json
// (mode 0600) and never sent back: status answers say only whether one is set.

const MAX_TOKEN_LENGTH = 8192;
const TOKEN_KINDS = { claudeCode: 'Claude Code', copilot: 'GitHub Copilot' };

function checkedToken(params) {
  const token = typeof params?.token === 'string' ? params.token.trim() : '';
  if (!token) throw new Error('Token mancante.');
  if (token.length > MAX_TOKEN_LENGTH || /\s/.test(token)) throw new Error('Token non valido.');
  return token;
}

export class RemoteCredentials {
  constructor({ env = process.env, redactor }) {
    this.file = path.join(productDir(env), 'pi', 'remote-credentials.json');
    this.remoteDir = path.join(productDir(env), 'pi', 'remote');
    this.cursorLoginDir = path.join(this.remoteDir, 'cursor');
    this.redactor = redactor;
    for (const kind of Object.keys(TOKEN_KINDS)) this.redactor.keep(kind, this.#stored()[kind]?.token);
  }

  #stored() {
    return readPrivateJson(this.file);
  }

  setToken(kind, params) {
    const token = checkedToken(params);
    this.redactor.keep(kind, token);
    const stored = this.#stored();
    stored[kind] = { token, savedAt: new Date().toISOString() };
    writePrivateJson(this.file, stored);
    return null;
  }

  removeToken(kind) {
    const stored = this.#stored();
    if (!(kind in stored)) return null;
    delete stored[kind];
    writePrivateJson(this.file, stored);
    return null;
  }

  tokenStatus(kind) {
    const entry = this.#stored()[kind];
    return { stored: typeof entry?.token === 'string', savedAt: entry?.savedAt ?? null };
  }

  // Only for starting a remote run; never part of an answer.
  token(kind) {
    const entry = this.#stored()[kind];
    return typeof entry?.token === 'string' ? entry.token : null;
  }

  hasCursorLogin() {
    try {
      return readdirSync(this.cursorLoginDir).length > 0;
    } catch {
      return false;
    }
  }

  removeCursorLogin() {
    rmSync(this.cursorLoginDir, { recursive: true, force: true });
    return null;
  }

  // How a teammate's run of a tool signs in: the stored token, or the login
  // kept for teammates, in a home folder of its own; null when there is none.
  teammateSignIn(toolId) {
    if (toolId === 'claude') {
      const token = this.token('claudeCode');
      return token ? { home: path.join(this.remoteDir, 'claude'), env: { CLAUDE_CODE_OAUTH_TOKEN: token } } : null;
    }
    if (toolId === 'cursor') return this.hasCursorLogin() ? { home: this.cursorLoginDir, env: {} } : null;
    return null;
  }

  // Where a teammates' login of a tool keeps what it gets; null when that
  // tool signs in for teammates another way (or not at all).
  teammateLoginHome(toolId) {
    return toolId === 'cursor' ? this.cursorLoginDir : null;
  }

  // Which remote credentials are set, and the installed tools whose
  // teammates' runs really sign in with them.
  status(providers) {
    const usable = providers.all
      .filter((provider) => provider.kind === 'cli' && provider.installed() && this.teammateSignIn(provider.id))
      .map((provider) => provider.id);
    return {
      claudeCode: this.tokenStatus('claudeCode').stored,
      cursor: this.hasCursorLogin(),
      copilot: this.tokenStatus('copilot').stored,
      providers: usable,
    };
  }
}
