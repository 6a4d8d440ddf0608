#!/usr/bin/env node
// The agent host for the browser road: the same methods as rpc.mjs, as HTTP
// POST {"method", ...params} at "/__pi"; "prompt" and "login" answer with a
// stream of "data: <event>" records. It drives agents and git on this
// computer, so it listens on loopback only, refuses foreign Host and Origin
// headers (DNS rebinding, cross-site pages) and, when PLINTHWICK_PI_TOKEN is
// set, requires it in the "x-plinthwick-pi-token" header or as a bearer
// token (what the web UI's server sends when it forwards "/__pi").
import { timingSafeEqual } from 'node:crypto';
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';

import { errorEvent } from './lib/events.mjs';
import { createHost } from './lib/host.mjs';

const MAX_BODY = 64 * 1024 * 1024;
/** @type {Set<string | null>} */
const LOOPBACK_NAMES = new Set(['127.0.0.1', 'localhost', '[::1]']);
const STREAMED = new Set(['prompt', 'login']);

function hostName(header) {
  if (typeof header !== 'string') return null;
  const match = header.match(/^(\[[^\]]+\]|[^:]+)(?::\d+)?$/);
  return match ? match[1].toLowerCase() : null;
}

function originAllowed(origin, allowedOrigins) {
  if (origin === undefined) return true;
  if (allowedOrigins.has(origin)) return true;
  try {
    const url = new URL(origin);
    return url.protocol === 'http:' && LOOPBACK_NAMES.has(url.hostname.toLowerCase());
  } catch {
    return false;
  }
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(Object.assign(new Error('Richiesta troppo grande.'), { status: 413 }));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function presentedToken(headers) {
  const bearer = /^Bearer\s+(\S+)$/i.exec(headers.authorization ?? '');
  return headers['x-plinthwick-pi-token'] ?? bearer?.[1] ?? null;
}

function tokensMatch(presented, expected) {
  const a = Buffer.from(String(presented ?? ''));
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

function refuse(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text);
}

export function createPiServer({ env = process.env } = {}) {
  const listeners = new Set();
  const host = createHost({
    emit: (payload) => {
      for (const listener of listeners) listener(payload);
    },
    env,
  });
  const token = env.PLINTHWICK_PI_TOKEN || null;
  const allowedOrigins = new Set(
    (env.PLINTHWICK_PI_ALLOWED_ORIGINS || '')
      .split(',')
      .map((o) => o.trim())
      .filter(Boolean),
  );

  async function streamCall(response, method, params) {
    const sessionKey = method === 'login' ? host.loginSessionKey(params) : params.sessionKey;
    response.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-store' });
    const send = (payload) => response.write(`data: ${JSON.stringify(payload)}\n\n`);
    const listener = (payload) => {
      if (payload?.sessionKey === sessionKey) send(payload);
    };
    listeners.add(listener);
    try {
      const result = await host.call(method, params);
      if (method === 'login' && result?.ok === false && !result.error) {
        send({ ...errorEvent('Accesso non riuscito'), sessionKey });
      }
    } catch (error) {
      send({ ...errorEvent(host.redact(error.message)), sessionKey });
    } finally {
      listeners.delete(listener);
      response.end();
    }
  }

  const server = createServer(async (request, response) => {
    if (request.method !== 'POST' || new URL(request.url ?? '/', 'http://127.0.0.1').pathname !== '/__pi') {
      return refuse(response, 404, 'Non trovato');
    }
    if (!LOOPBACK_NAMES.has(hostName(request.headers.host))) return refuse(response, 403, 'Host non ammesso');
    if (!originAllowed(request.headers.origin, allowedOrigins)) return refuse(response, 403, 'Origine non ammessa');
    if (token && !tokensMatch(presentedToken(request.headers), token)) return refuse(response, 401, 'Non autorizzato');
    if (
      !String(request.headers['content-type'] || '')
        .toLowerCase()
        .startsWith('application/json')
    ) {
      return refuse(response, 415, 'Serve un corpo JSON');
    }
    let body;
    try {
      body = JSON.parse(await readBody(request));
    } catch (error) {
      return refuse(response, error.status ?? 400, error.status ? error.message : 'Corpo JSON non valido');
    }
    if (!body || typeof body !== 'object' || Array.isArray(body)) return refuse(response, 400, 'Corpo JSON non valido');
    const { method, ...params } = body;
    if (STREAMED.has(method)) return streamCall(response, method, params);
    try {
      const result = host.redact((await host.call(method, params)) ?? null);
      response.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
      response.end(JSON.stringify(result));
    } catch (error) {
      refuse(response, 500, host.redact(error?.message || 'Errore dell’agente'));
    }
  });
  server.on('close', () => host.shutdown());
  return server;
}

/**
 * Listens on 127.0.0.1 (port 0: a free one) and resolves with the address of "/__pi".
 * @param {import('node:http').Server} server
 * @param {number} port
 * @returns {Promise<string>}
 */
export function listenOnLoopback(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const address = /** @type {import('node:net').AddressInfo} */ (server.address());
      resolve(`http://127.0.0.1:${address.port}/__pi`);
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const url = await listenOnLoopback(createPiServer(), Number(process.env.PLINTHWICK_PI_PORT || 0));
  process.stdout.write(`agent host listening on ${url}\n`);
}
