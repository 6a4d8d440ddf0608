import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';

const BROWSER = path.join(HOST_DIR, 'test', 'fixtures', 'mcp', 'browser.mjs');
const ACCESS_TOKEN = 'mcp-access-7c1e9a55d3b04f2a';
const REFRESH_TOKEN = 'mcp-refresh-41d0c2b7e9f8a613';

/** @param {import('node:http').Server} server */
function portOf(server) {
  return /** @type {import('node:net').AddressInfo} */ (server.address()).port;
}

// A local authorization server in front of an MCP server: metadata,
// registration, an authorize step that approves at once, a token exchange
// that holds the code to its PKCE verifier, a refresh grant that rotates
// both tokens, and the MCP endpoint itself, which takes only the current
// access token (it answers tools/list as an event stream).
function startAuthorizationServer() {
  /** @type {{ registrations: any[], authorizations: Record<string, string>[], exchanges: Record<string, string>[], bearers: string[] }} */
  const seen = { registrations: [], authorizations: [], exchanges: [], bearers: [] };
  const codes = new Map();
  const state = { expiresIn: 3600, access: ACCESS_TOKEN, refresh: REFRESH_TOKEN, rotations: 0, refuseRefresh: false };
  const issue = (json, access, refresh, expiresIn = state.expiresIn) => {
    state.access = access;
    state.refresh = refresh;
    return json(200, {
      access_token: access,
      refresh_token: refresh,
      token_type: 'Bearer',
      expires_in: expiresIn,
    });
  };
  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const origin = `http://127.0.0.1:${portOf(server)}`;
    const json = (status, body) =>
      response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    let body = '';
    for await (const chunk of request) body += chunk;
    if (url.pathname === '/.well-known/oauth-protected-resource') {
      return json(200, { resource: `${origin}/mcp`, authorization_servers: [origin] });
    }
    if (url.pathname === '/.well-known/oauth-authorization-server') {
      return json(200, {
        issuer: origin,
        authorization_endpoint: `${origin}/authorize`,
        token_endpoint: `${origin}/token`,
        registration_endpoint: `${origin}/register`,
      });
    }
    if (url.pathname === '/register') {
      seen.registrations.push(JSON.parse(body));
      return json(201, { client_id: 'client-1' });
    }
    if (url.pathname === '/authorize') {
      const params = Object.fromEntries(url.searchParams);
      seen.authorizations.push(params);
      codes.set('code-1', params.code_challenge);
      const back = new URL(params.redirect_uri);
      back.search = new URLSearchParams({ code: 'code-1', state: params.state }).toString();
      return response.writeHead(302, { Location: back.href }).end();
    }
    if (url.pathname === '/token') {
      const params = Object.fromEntries(new URLSearchParams(body));
      seen.exchanges.push(params);
      if (params.grant_type === 'refresh_token') {
        if (state.refuseRefresh || params.refresh_token !== state.refresh) return json(400, { error: 'invalid_grant' });
        state.rotations += 1;
        return issue(json, `${ACCESS_TOKEN}-r${state.rotations}`, `${REFRESH_TOKEN}-r${state.rotations}`, 3600);
      }
      const challenge = createHash('sha256')
        .update(params.code_verifier ?? '')
        .digest('base64url');
      if (codes.get(params.code) !== challenge) return json(400, { error: 'invalid_grant' });
      return issue(json, ACCESS_TOKEN, REFRESH_TOKEN);
    }
    if (url.pathname === '/mcp') {
      const bearer = (request.headers.authorization ?? '').replace(/^Bearer /, '');
      seen.bearers.push(bearer);
      if (bearer !== state.access) return json(401, { error: 'invalid_token' });
      const message = JSON.parse(body);
      if (message.id === undefined) return response.writeHead(202).end();
      if (message.method === 'tools/list') {
        const answer = { jsonrpc: '2.0', id: message.id, result: { tools: [{ name: 'whoami' }] } };
        return response
          .writeHead(200, { 'Content-Type': 'text/event-stream' })
          .end(`event: message\ndata: ${JSON.stringify(answer)}\n\n`);
      }
      return json(200, { jsonrpc: '2.0', id: message.id, result: { serverInfo: { name: 'fake' } } });
    }
    return json(404, {});
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, seen, state })));
}

describe('MCP sign-in through the browser', () => {
  let host;
  let dir;
  let auth;
  before(async () => {
    auth = await startAuthorizationServer();
    const scratch = scratchSettings({});
    dir = scratch.dir;
    host = new HostClient({ env: { ...scratch.env, PLINTHWICK_BROWSER: BROWSER } });
  });
  after(() => {
    host.close();
    auth.server.close();
  });

  it('signs in with PKCE on a loopback redirect and keeps the tokens here, never echoed', async () => {
    const url = `http://127.0.0.1:${portOf(auth.server)}/mcp`;
    const server = { id: 'gh', slug: 'github', name: 'GitHub', transport: 'http', url };
    assert.equal(await host.call('mcpLogin', { server, accountId: 'account-1', projectId: 'project-1' }), null);

    const [authorization] = auth.seen.authorizations;
    assert.equal(authorization.code_challenge_method, 'S256');
    assert.equal(authorization.client_id, 'client-1');
    assert.equal(authorization.resource, url);
    assert.match(authorization.redirect_uri, /^http:\/\/127\.0\.0\.1:\d+\/callback$/);
    assert.deepEqual(auth.seen.registrations[0].redirect_uris, [authorization.redirect_uri]);
    assert.equal(auth.seen.exchanges[0].grant_type, 'authorization_code');

    assert.deepEqual(await host.call('mcpListOAuth', {}), { serverIds: ['gh'] });
    const file = path.join(dir, 'pi', 'mcp-credentials.json');
    assert.equal(statSync(file).mode & 0o777, 0o600);
    assert.equal(JSON.parse(readFileSync(file, 'utf8')).signIns.gh.accessToken, ACCESS_TOKEN);
    const written = JSON.stringify([host.events, host.responses]) + host.stderr;
    assert.equal(written.includes(ACCESS_TOKEN) || written.includes(REFRESH_TOKEN), false);

    await host.call('mcpForgetServerCredentials', { serverId: 'gh' });
    assert.deepEqual(await host.call('mcpListOAuth', {}), { serverIds: [] });
  });

  const remote = () => ({
    id: 'gh',
    slug: 'github',
    name: 'GitHub',
    transport: 'http',
    url: `http://127.0.0.1:${portOf(auth.server)}/mcp`,
  });
  const signIn = async (expiresIn) => {
    auth.state.expiresIn = expiresIn;
    auth.state.refuseRefresh = false;
    await host.call('mcpLogin', { server: remote(), accountId: 'account-1' });
  };
  const listTools = () => host.call('mcpListTools', { servers: [remote()], accountId: 'account-1' });
  const refreshes = () => auth.seen.exchanges.filter((exchange) => exchange.grant_type === 'refresh_token');
  const nothingLeaked = () => {
    const written = JSON.stringify([host.events, host.responses]) + host.stderr;
    assert.equal(/mcp-(access|refresh)-/.test(written), false, 'a token was written outside the credentials file');
  };

  it('renews a token about to expire before it is used, keeping the rotated tokens only in its 0600 file', async () => {
    // A token that is already due; the renewed one lives an hour.
    await signIn(0);
    const before = refreshes().length;
    assert.deepEqual(await listTools(), {
      servers: [{ id: 'gh', slug: 'github', name: 'GitHub', tools: [{ name: 'whoami' }] }],
    });
    const [renewal] = refreshes().slice(before);
    assert.equal(renewal.refresh_token, REFRESH_TOKEN);
    assert.equal(renewal.client_id, 'client-1');
    assert.equal(refreshes().length - before, 1);
    assert.deepEqual(new Set(auth.seen.bearers.slice(-3)), new Set([auth.state.access]));
    const file = path.join(dir, 'pi', 'mcp-credentials.json');
    assert.equal(statSync(file).mode & 0o777, 0o600);
    const kept = JSON.parse(readFileSync(file, 'utf8')).signIns.gh;
    assert.equal(kept.accessToken, auth.state.access);
    assert.equal(kept.refreshToken, auth.state.refresh);
    nothingLeaked();
  });

  it('renews a token the server refuses and sends the request once more', async () => {
    await signIn(3600);
    const before = refreshes().length;
    auth.state.access = 'revoked-by-the-server';
    const rotated = auth.state.rotations + 1;
    // The refresh grant rotates to this access token, which the server then takes.
    const listed = listTools();
    assert.deepEqual((await listed).servers[0].tools, [{ name: 'whoami' }]);
    assert.equal(refreshes().length - before, 1);
    assert.equal(auth.state.access, `${ACCESS_TOKEN}-r${rotated}`);
    nothingLeaked();
  });

  it('asks to sign in again when the renewal is refused', async () => {
    await signIn(3600);
    auth.state.access = 'revoked-by-the-server';
    auth.state.refuseRefresh = true;
    const [listed] = (await listTools()).servers;
    assert.equal(listed.code, 'mcp-oauth-refused');
    assert.match(listed.error, /accedi di nuovo/);
    nothingLeaked();
  });

  /** @type {Array<[string, Record<string, string>, RegExp]>} */
  const refusals = [
    ['a plain http address off this computer', { id: 'x', transport: 'http', url: 'http://mcp.example.com' }, /https/],
    ['a local command', { id: 'x', name: 'Firebase', transport: 'stdio', command: 'npx' }, /terminale/],
  ];
  for (const [name, server, error] of refusals) {
    it(`refuses ${name}`, async () => {
      await assert.rejects(host.call('mcpLogin', { server, accountId: 'account-1' }), error);
    });
  }
});
