import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';
import { ACCESS_TOKEN, portOf, REFRESH_TOKEN, startAuthorizationServer } from './oauth_fixture.mjs';

const BROWSER = path.join(HOST_DIR, 'test', 'fixtures', 'mcp', 'browser.mjs');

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

describe('MCP sign-in of the Firebase server through its own CLI', () => {
  const CLI_TOKEN = 'firebase-cli-refresh-secret';
  const firebase = {
    id: 'fb',
    slug: 'firebase',
    name: 'Firebase',
    transport: 'stdio',
    command: 'npx',
    args: ['-y', 'firebase-tools@latest', 'mcp'],
  };
  let host;
  let configstore;
  before(() => {
    const scratch = scratchSettings({});
    const config = path.join(scratch.dir, 'xdg-config');
    configstore = path.join(config, 'configstore', 'firebase-tools.json');
    host = new HostClient({ env: { ...scratch.env, HOME: scratch.dir, XDG_CONFIG_HOME: config } });
  });
  after(() => host.close());

  const login = () => host.call('mcpLogin', { server: firebase, accountId: 'account-1', projectId: 'project-1' });

  it('refuses while the CLI holds no sign-in, then records it once it does, until its file is gone', async () => {
    const refused = { message: /^Accesso a Firebase non completato: / };
    await assert.rejects(login(), refused);
    mkdirSync(path.dirname(configstore), { recursive: true });
    writeFileSync(configstore, JSON.stringify({ user: { email: 'a@example.com' }, tokens: {} }));
    await assert.rejects(login(), refused);

    writeFileSync(
      configstore,
      JSON.stringify({ user: { email: 'a@example.com' }, tokens: { refresh_token: CLI_TOKEN } }),
    );
    assert.equal(await login(), null);
    assert.deepEqual(await host.call('mcpListOAuth', {}), { serverIds: ['fb'] });
    const written = JSON.stringify([host.events, host.responses]) + host.stderr;
    assert.equal(written.includes(CLI_TOKEN), false);

    rmSync(configstore);
    assert.deepEqual(await host.call('mcpListOAuth', {}), { serverIds: [] });
  });
});
