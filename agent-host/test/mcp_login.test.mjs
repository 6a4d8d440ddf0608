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
// registration, an authorize step that approves at once, and a token
// exchange that holds the code to its PKCE verifier.
function startAuthorizationServer() {
  /** @type {{ registrations: any[], authorizations: Record<string, string>[], exchanges: Record<string, string>[] }} */
  const seen = { registrations: [], authorizations: [], exchanges: [] };
  const codes = new Map();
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
      const challenge = createHash('sha256')
        .update(params.code_verifier ?? '')
        .digest('base64url');
      if (codes.get(params.code) !== challenge) return json(400, { error: 'invalid_grant' });
      return json(200, {
        access_token: ACCESS_TOKEN,
        refresh_token: REFRESH_TOKEN,
        token_type: 'Bearer',
        expires_in: 3600,
      });
    }
    return json(404, {});
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, seen })));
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
