import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';

import { McpServerError } from './stdio_client.mjs';

// The sign-in of a remote MCP server (OAuth 2.1 with PKCE, as MCP servers
// expect it): the server's authorization server is found from its metadata,
// this computer registers itself as a public client when the server allows
// it, the user signs in in the system browser, and the code comes back to a
// loopback address on a port of its own. The tokens stay with the host.

const SIGN_IN_TIMEOUT_MS = 5 * 60 * 1000;
const REQUEST_TIMEOUT_MS = 15_000;
const RENEW_EARLY_MS = 60_000;
const CLIENT_NAME = 'Plinthwick Office';
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);
const DONE_PAGE =
  '<!doctype html><meta charset="utf-8"><title>Plinthwick Office</title><p>Accesso completato. Puoi chiudere questa finestra.</p>';
const FAILED_PAGE =
  '<!doctype html><meta charset="utf-8"><title>Plinthwick Office</title><p>Accesso non riuscito. Torna a Plinthwick Office.</p>';

function oauthError(message) {
  return new McpServerError(message, 'mcp-oauth-failed');
}

/** The server's address: https, or plain http only on this computer. */
export function signInAddress(spec) {
  let url;
  try {
    url = new URL(String(spec?.url ?? ''));
  } catch {
    throw new McpServerError('URL MCP non valido', 'mcp-invalid-input');
  }
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname))) {
    throw new McpServerError('L’accesso ai server MCP richiede un indirizzo https.', 'mcp-invalid-input');
  }
  return url;
}

async function getJson(url) {
  try {
    const response = await fetch(url, { signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS), redirect: 'error' });
    return response.ok ? await response.json() : null;
  } catch {
    return null;
  }
}

async function postJson(url, body, form = false) {
  const response = await fetch(url, {
    method: 'POST',
    headers: {
      'Content-Type': form ? 'application/x-www-form-urlencoded' : 'application/json',
      Accept: 'application/json',
    },
    body: form ? new URLSearchParams(body).toString() : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    redirect: 'error',
  });
  const answer = await response.json().catch(() => null);
  if (!response.ok || !answer) {
    const reason = typeof answer?.error_description === 'string' ? answer.error_description : answer?.error;
    throw oauthError(`Il server di accesso ha risposto ${response.status}${reason ? `: ${reason}` : ''}.`);
  }
  return answer;
}

// An endpoint the metadata names must be on https (or loopback, as above).
function endpoint(value, base) {
  if (typeof value !== 'string' || !value) return null;
  const url = new URL(value, base);
  signInAddress({ url: url.href });
  return url.href;
}

/** Where to sign in: the authorization server the MCP server names, else its own origin. */
export async function discoverEndpoints(serverUrl) {
  const resource = await getJson(new URL('/.well-known/oauth-protected-resource', serverUrl));
  const issuer = endpoint(resource?.authorization_servers?.[0], serverUrl) ?? serverUrl.origin;
  const issuerUrl = new URL(issuer);
  const suffix = issuerUrl.pathname === '/' ? '' : issuerUrl.pathname;
  const metadata =
    (await getJson(new URL(`/.well-known/oauth-authorization-server${suffix}`, issuerUrl))) ??
    (await getJson(new URL(`/.well-known/openid-configuration${suffix}`, issuerUrl))) ??
    {};
  return {
    authorization: endpoint(metadata.authorization_endpoint, issuerUrl) ?? new URL('/authorize', issuerUrl).href,
    token: endpoint(metadata.token_endpoint, issuerUrl) ?? new URL('/token', issuerUrl).href,
    registration: endpoint(metadata.registration_endpoint, issuerUrl),
  };
}

function base64url(bytes) {
  return Buffer.from(bytes).toString('base64url');
}

// The loopback address the browser comes back to, with the code.
function listenForCode(state, signal) {
  return new Promise((resolve, reject) => {
    let settle = null;
    const server = createServer((request, response) => {
      const url = new URL(request.url ?? '/', 'http://127.0.0.1');
      if (url.pathname !== '/callback') {
        response.writeHead(404).end();
        return;
      }
      const code = url.searchParams.get('code');
      const ok = url.searchParams.get('state') === state && code;
      response
        .writeHead(ok ? 200 : 400, { 'Content-Type': 'text/html; charset=utf-8' })
        .end(ok ? DONE_PAGE : FAILED_PAGE);
      if (ok) settle?.resolve(code);
      else settle?.reject(oauthError(url.searchParams.get('error_description') || 'Accesso annullato o non valido.'));
    });
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      let open = true;
      const close = () => {
        if (!open) return false;
        open = false;
        clearTimeout(timer);
        signal.removeEventListener('abort', onAbort);
        server.close();
        return true;
      };
      const code = new Promise((resolveCode, rejectCode) => {
        settle = {
          resolve: (value) => close() && resolveCode(value),
          reject: (error) => close() && rejectCode(error),
        };
      });
      const onAbort = () => settle?.reject(oauthError('Accesso annullato.'));
      signal.addEventListener('abort', onAbort, { once: true });
      const timer = setTimeout(
        () => settle?.reject(oauthError('Accesso non completato in tempo.')),
        SIGN_IN_TIMEOUT_MS,
      );
      timer.unref();
      // Awaited later or never (a failed step cancels the wait).
      code.catch(() => {});
      const cancel = () => settle?.reject(oauthError('Accesso annullato.'));
      resolve({ redirectUri: `http://127.0.0.1:${port}/callback`, code, cancel });
    });
    server.once('error', reject);
  });
}

function openInBrowser(url, env) {
  const opener = env.PLINTHWICK_BROWSER || 'xdg-open';
  const child = spawn(opener, [url], { stdio: 'ignore', detached: true });
  child.on('error', () => {});
  child.unref();
}

/**
 * Signs in to one remote server; resolves with what to keep: the client
 * registration and the tokens.
 * @param {{ url: string }} spec
 * @param {{ env: NodeJS.ProcessEnv, signal: AbortSignal, keepSecret: (value: string) => void }} options
 */
export async function signInWithBrowser(spec, { env, signal, keepSecret }) {
  const serverUrl = signInAddress(spec);
  const endpoints = await discoverEndpoints(serverUrl);
  const state = base64url(randomBytes(24));
  const verifier = base64url(randomBytes(48));
  const challenge = base64url(createHash('sha256').update(verifier).digest());
  const listening = await listenForCode(state, signal);
  try {
    return await completeSignIn(serverUrl, endpoints, listening, { verifier, challenge, state }, { env, keepSecret });
  } finally {
    listening.cancel();
  }
}

async function completeSignIn(serverUrl, endpoints, { redirectUri, code }, { verifier, challenge, state }, options) {
  const { env, keepSecret } = options;
  let client = { client_id: env.PLINTHWICK_MCP_CLIENT_ID || CLIENT_NAME };
  if (endpoints.registration) {
    client = await postJson(endpoints.registration, {
      client_name: CLIENT_NAME,
      redirect_uris: [redirectUri],
      grant_types: ['authorization_code', 'refresh_token'],
      response_types: ['code'],
      token_endpoint_auth_method: 'none',
    });
    if (typeof client.client_id !== 'string' || !client.client_id)
      throw oauthError('Registrazione del client non riuscita.');
  }
  if (typeof client.client_secret === 'string') keepSecret(client.client_secret);
  const authorize = new URL(endpoints.authorization);
  authorize.search = new URLSearchParams({
    response_type: 'code',
    client_id: client.client_id,
    redirect_uri: redirectUri,
    code_challenge: challenge,
    code_challenge_method: 'S256',
    state,
    resource: serverUrl.href,
  }).toString();
  openInBrowser(authorize.href, env);
  const tokens = await postJson(
    endpoints.token,
    {
      grant_type: 'authorization_code',
      code: await code,
      redirect_uri: redirectUri,
      client_id: client.client_id,
      code_verifier: verifier,
      resource: serverUrl.href,
      ...(typeof client.client_secret === 'string' ? { client_secret: client.client_secret } : {}),
    },
    true,
  );
  return {
    url: serverUrl.href,
    tokenEndpoint: endpoints.token,
    clientId: client.client_id,
    ...(typeof client.client_secret === 'string' ? { clientSecret: client.client_secret } : {}),
    ...keptTokens(tokens, keepSecret),
  };
}

// The tokens of a token answer, each handed to the redactor before anything
// else sees them; a refresh answer without a new refresh token keeps the old.
function keptTokens(tokens, keepSecret, formerRefreshToken) {
  if (typeof tokens.access_token !== 'string' || !tokens.access_token)
    throw oauthError('Il server di accesso non ha dato un token.');
  keepSecret(tokens.access_token);
  if (typeof tokens.refresh_token === 'string') keepSecret(tokens.refresh_token);
  const refreshToken = typeof tokens.refresh_token === 'string' ? tokens.refresh_token : formerRefreshToken;
  const lifetimeMs = Number.isFinite(tokens.expires_in) ? Math.max(0, tokens.expires_in * 1000) : null;
  const now = Date.now();
  return {
    accessToken: tokens.access_token,
    ...(typeof refreshToken === 'string' ? { refreshToken } : {}),
    expiresAt: lifetimeMs === null ? null : now + lifetimeMs,
    // A minute early, or halfway for a token that lives less than two.
    renewAt: lifetimeMs === null ? null : now + lifetimeMs - Math.min(RENEW_EARLY_MS, lifetimeMs / 2),
  };
}

/**
 * A new access token for a sign-in, through its refresh token (the refresh
 * token may be rotated); resolves with the renewed fields to keep.
 * @param {{ url: string, tokenEndpoint: string, clientId: string, clientSecret?: string, refreshToken: string }} signIn
 * @param {(value: string) => void} keepSecret
 */
export async function refreshSignIn(signIn, keepSecret) {
  const tokenEndpoint = endpoint(signIn.tokenEndpoint, signIn.url);
  if (!tokenEndpoint) throw oauthError('Indirizzo del server di accesso mancante.');
  const tokens = await postJson(
    tokenEndpoint,
    {
      grant_type: 'refresh_token',
      refresh_token: signIn.refreshToken,
      client_id: signIn.clientId,
      resource: signIn.url,
      ...(typeof signIn.clientSecret === 'string' ? { client_secret: signIn.clientSecret } : {}),
    },
    true,
  );
  return keptTokens(tokens, keepSecret, signIn.refreshToken);
}
