import { randomUUID } from 'node:crypto';
import path from 'node:path';

import { readPrivateJson, writePrivateJson } from '../private_file.mjs';
import { productDir } from '../settings.mjs';

// What MCP servers need on this computer: named secrets (API keys a server
// reads from its environment), per account, server and optionally project,
// kept in <product>/pi/mcp-credentials.json (folder 0700, file 0600). A
// secret is written once and never sent back: listings carry only its name.
// Every stored secret is redacted from all the host writes.

const KEY = /^[A-Za-z_][A-Za-z0-9_-]{0,79}$/;
const MAX_SECRET_LENGTH = 16_384;
const MAX_ID_LENGTH = 200;

export class McpCredentialError extends Error {
  constructor(message) {
    super(message);
    this.code = 'mcp-invalid-input';
  }
}

function requiredText(value, what) {
  const text = typeof value === 'string' ? value.trim() : '';
  if (!text || text.length > MAX_ID_LENGTH) throw new McpCredentialError(`${what} mancante o non valido.`);
  return text;
}

function optionalProject(value) {
  if (value === undefined || value === null || value === '') return null;
  return requiredText(value, 'Progetto');
}

function checkedKey(value) {
  const key = typeof value === 'string' ? value.trim() : '';
  if (!KEY.test(key)) throw new McpCredentialError('Nome credenziale non valido');
  return key;
}

function checkedSecret(value) {
  const secret = typeof value === 'string' ? value.trim() : '';
  if (!secret) throw new McpCredentialError('Indica il valore della credenziale');
  if (secret.length > MAX_SECRET_LENGTH) throw new McpCredentialError('Valore della credenziale troppo lungo.');
  return secret;
}

function publicEntry(entry) {
  return { id: entry.id, serverId: entry.serverId, projectId: entry.projectId, key: entry.key };
}

export class McpCredentials {
  constructor({ env = process.env, redactor }) {
    this.file = path.join(productDir(env), 'pi', 'mcp-credentials.json');
    this.redactor = redactor;
    for (const entry of this.#entries()) this.redactor.keep(`mcp:${entry.id}`, entry.secret);
    for (const [serverId, signIn] of Object.entries(this.#signIns())) this.#keepSignInSecrets(serverId, signIn);
  }

  #signIns() {
    const signIns = this.#stored().signIns;
    return signIns && typeof signIns === 'object' && !Array.isArray(signIns) ? signIns : {};
  }

  #keepSignInSecrets(serverId, signIn) {
    for (const field of ['accessToken', 'refreshToken', 'clientSecret']) {
      this.redactor.keep(`mcp-oauth:${serverId}:${field}`, signIn?.[field]);
    }
  }

  /** A server's sign-in on this computer, replacing an earlier one. */
  keepSignIn(serverId, signIn) {
    this.#keepSignInSecrets(serverId, signIn);
    const stored = this.#stored();
    writePrivateJson(this.file, {
      ...stored,
      signIns: { ...this.#signIns(), [serverId]: { ...signIn, savedAt: new Date().toISOString() } },
    });
  }

  #stored() {
    return readPrivateJson(this.file);
  }

  #entries() {
    const list = this.#stored().credentials;
    return Array.isArray(list) ? list.filter((entry) => entry && typeof entry.secret === 'string') : [];
  }

  #save(entries) {
    writePrivateJson(this.file, { ...this.#stored(), credentials: entries });
  }

  /** The account's credentials (with a project: those of the whole account and the project's own). */
  list(params) {
    const accountId = requiredText(params?.accountId, 'Account');
    const projectId = optionalProject(params?.projectId);
    const credentials = this.#entries()
      .filter((entry) => entry.accountId === accountId)
      .filter((entry) => entry.projectId === null || entry.projectId === projectId)
      .map(publicEntry);
    return { credentials };
  }

  set(params) {
    const accountId = requiredText(params?.accountId, 'Account');
    const serverId = requiredText(params?.serverId, 'Server MCP');
    const projectId = optionalProject(params?.projectId);
    const key = checkedKey(params?.key);
    const secret = checkedSecret(params?.secret);
    const entries = this.#entries();
    const same = (entry) =>
      entry.accountId === accountId &&
      entry.serverId === serverId &&
      entry.projectId === projectId &&
      entry.key === key;
    const existing = entries.find(same);
    const id = existing?.id ?? randomUUID();
    this.redactor.keep(`mcp:${id}`, secret);
    const entry = { id, accountId, serverId, projectId, key, secret, savedAt: new Date().toISOString() };
    this.#save([...entries.filter((other) => !same(other)), entry]);
    return null;
  }

  delete(params) {
    const accountId = requiredText(params?.accountId, 'Account');
    const serverId = requiredText(params?.serverId, 'Server MCP');
    const projectId = optionalProject(params?.projectId);
    const key = checkedKey(params?.key);
    const entries = this.#entries();
    const kept = entries.filter(
      (entry) =>
        !(
          entry.accountId === accountId &&
          entry.serverId === serverId &&
          entry.projectId === projectId &&
          entry.key === key
        ),
    );
    if (kept.length !== entries.length) this.#save(kept);
    return null;
  }

  /** A deleted server's secrets go with it, in every account and project. */
  forgetServer(params) {
    const serverId = requiredText(params?.serverId, 'Server MCP');
    const stored = this.#stored();
    const entries = this.#entries();
    const kept = entries.filter((entry) => entry.serverId !== serverId);
    const signIns = { ...this.#signIns() };
    const hadSignIn = Object.hasOwn(signIns, serverId);
    delete signIns[serverId];
    if (kept.length !== entries.length || hadSignIn)
      writePrivateJson(this.file, { ...stored, credentials: kept, signIns });
    return null;
  }

  /** The sign-in of a server made here for this account; null without one. */
  signIn({ accountId, serverId }) {
    const signIn = this.#signIns()[serverId];
    return signIn?.accountId === accountId && typeof signIn.accessToken === 'string' ? signIn : null;
  }

  /** The servers signed in on this computer. */
  signedIn() {
    return { serverIds: Object.keys(this.#signIns()) };
  }

  /** A server's environment: the account's secrets, then the project's own over them. */
  environment({ accountId, projectId, serverId }) {
    const env = {};
    const entries = this.#entries().filter((entry) => entry.accountId === accountId && entry.serverId === serverId);
    for (const entry of entries.filter((item) => item.projectId === null)) env[entry.key] = entry.secret;
    if (projectId) {
      for (const entry of entries.filter((item) => item.projectId === projectId)) env[entry.key] = entry.secret;
    }
    return env;
  }
}
