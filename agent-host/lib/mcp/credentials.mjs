import { randomUUID } from 'node:crypto';
import path from 'node:path';

import { KeptSecrets } from '../kept_secrets.mjs';
import { readPrivateJson, writePrivateJson } from '../private_file.mjs';
import { SecretService } from '../secret_service.mjs';
import { firebaseCliSignedIn } from './firebase_login.mjs';
import { productDir } from '../settings.mjs';

// What MCP servers need on this computer: named secrets (API keys a server
// reads from its environment) per account, server and optionally project,
// and the sign-ins of remote servers. Their records are kept in
// <product>/pi/mcp-credentials.json (folder 0700, file 0600); the secret
// values go to the desktop's keyring when this computer has a Secret
// Service, else they stay in that file. A secret is written once and never
// sent back: listings carry only its name. Every secret is redacted from all
// the host writes.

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

const SECRET_FIELDS = ['secret'];
const SIGN_IN_FIELDS = ['accessToken', 'refreshToken', 'clientSecret'];
const credentialName = (entry) => `mcp:${entry.id}`;
const signInName = (serverId) => `mcp-oauth:${serverId}`;

function publicEntry(entry) {
  return { id: entry.id, serverId: entry.serverId, projectId: entry.projectId, key: entry.key };
}

export class McpCredentials {
  constructor({ env = process.env, redactor }) {
    this.env = env;
    this.file = path.join(productDir(env), 'pi', 'mcp-credentials.json');
    this.secrets = new KeptSecrets({
      service: new SecretService({ env, scope: this.file }),
      redactor,
    });
    for (const entry of this.#entries()) this.secrets.keepInline(credentialName(entry), entry, SECRET_FIELDS);
    for (const [serverId, signIn] of Object.entries(this.#signIns())) {
      this.secrets.keepInline(signInName(serverId), signIn, SIGN_IN_FIELDS);
    }
  }

  #signIns() {
    const signIns = this.#stored().signIns;
    return signIns && typeof signIns === 'object' && !Array.isArray(signIns) ? signIns : {};
  }

  /** A server's sign-in on this computer, replacing an earlier one. */
  async keepSignIn(serverId, signIn) {
    const label = `Plinthwick Office: accesso MCP ${serverId}`;
    const sealed = await this.secrets.seal(signInName(serverId), label, signIn, SIGN_IN_FIELDS);
    const stored = this.#stored();
    writePrivateJson(this.file, {
      ...stored,
      signIns: { ...this.#signIns(), [serverId]: { ...sealed, savedAt: new Date().toISOString() } },
    });
  }

  #stored() {
    return readPrivateJson(this.file);
  }

  #entries() {
    const list = this.#stored().credentials;
    return Array.isArray(list)
      ? list.filter((entry) => entry && (typeof entry.secret === 'string' || Array.isArray(entry.inKeyring)))
      : [];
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

  async set(params) {
    const accountId = requiredText(params?.accountId, 'Account');
    const serverId = requiredText(params?.serverId, 'Server MCP');
    const projectId = optionalProject(params?.projectId);
    const key = checkedKey(params?.key);
    const secret = checkedSecret(params?.secret);
    const same = (entry) =>
      entry.accountId === accountId &&
      entry.serverId === serverId &&
      entry.projectId === projectId &&
      entry.key === key;
    const id = this.#entries().find(same)?.id ?? randomUUID();
    const entry = { id, accountId, serverId, projectId, key, secret, savedAt: new Date().toISOString() };
    const sealed = await this.secrets.seal(credentialName(entry), `Plinthwick Office: ${key}`, entry, SECRET_FIELDS);
    this.#save([...this.#entries().filter((other) => !same(other)), sealed]);
    return null;
  }

  async delete(params) {
    const accountId = requiredText(params?.accountId, 'Account');
    const serverId = requiredText(params?.serverId, 'Server MCP');
    const projectId = optionalProject(params?.projectId);
    const key = checkedKey(params?.key);
    const gone = (entry) =>
      entry.accountId === accountId &&
      entry.serverId === serverId &&
      entry.projectId === projectId &&
      entry.key === key;
    const entries = this.#entries();
    for (const entry of entries.filter(gone)) await this.secrets.drop(credentialName(entry), entry);
    const kept = entries.filter((entry) => !gone(entry));
    if (kept.length !== entries.length) this.#save(kept);
    return null;
  }

  /** A deleted server's secrets go with it, in every account and project. */
  async forgetServer(params) {
    const serverId = requiredText(params?.serverId, 'Server MCP');
    const entries = this.#entries();
    const signIns = { ...this.#signIns() };
    const hadSignIn = Object.hasOwn(signIns, serverId);
    for (const entry of entries.filter((item) => item.serverId === serverId)) {
      await this.secrets.drop(credentialName(entry), entry);
    }
    if (hadSignIn) await this.secrets.drop(signInName(serverId), signIns[serverId]);
    const kept = entries.filter((entry) => entry.serverId !== serverId);
    delete signIns[serverId];
    if (kept.length !== entries.length || hadSignIn)
      writePrivateJson(this.file, { ...this.#stored(), credentials: kept, signIns });
    return null;
  }

  /** The sign-in of a server made here for this account; null without one. */
  async signIn({ accountId, serverId }) {
    const stored = this.#signIns()[serverId];
    if (stored?.accountId !== accountId) return null;
    const signIn = await this.secrets.open(signInName(serverId), stored);
    return typeof signIn.accessToken === 'string' ? signIn : null;
  }

  /** The servers signed in on this computer; a Firebase one only while its CLI still holds the sign-in. */
  signedIn() {
    const firebaseHeld = firebaseCliSignedIn(this.env);
    const serverIds = Object.entries(this.#signIns())
      .filter(([, signIn]) => signIn?.kind !== 'firebase' || firebaseHeld)
      .map(([serverId]) => serverId);
    return { serverIds };
  }

  /** A server's environment: the account's secrets, then the project's own over them. */
  async environment({ accountId, projectId, serverId }) {
    const env = {};
    const entries = this.#entries().filter((entry) => entry.accountId === accountId && entry.serverId === serverId);
    const ordered = [
      ...entries.filter((item) => item.projectId === null),
      ...(projectId ? entries.filter((item) => item.projectId === projectId) : []),
    ];
    for (const entry of ordered) {
      const opened = await this.secrets.open(credentialName(entry), entry);
      if (typeof opened.secret === 'string') env[entry.key] = opened.secret;
    }
    return env;
  }
}
