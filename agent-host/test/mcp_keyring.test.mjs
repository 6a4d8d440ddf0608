import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { McpApprovals } from '../lib/mcp/approvals.mjs';
import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';
import { startKeyring } from './keyring_fixture.mjs';
import { ACCESS_TOKEN, portOf, REFRESH_TOKEN, startAuthorizationServer } from './oauth_fixture.mjs';

const BROWSER = path.join(HOST_DIR, 'test', 'fixtures', 'mcp', 'browser.mjs');
const ECHO_SERVER = path.join(HOST_DIR, 'test', 'fixtures', 'mcp', 'echo_server.mjs');
const ACCOUNT = 'account-1';
const SECRET = 'brave-keyring-5d81c0e94a27';

describe('MCP secrets with a Secret Service on this computer', () => {
  let host;
  let dir;
  let file;
  let keyring;
  let auth;
  before(async () => {
    const scratch = scratchSettings({});
    dir = scratch.dir;
    file = path.join(dir, 'pi', 'mcp-credentials.json');
    keyring = await startKeyring(dir);
    auth = await startAuthorizationServer();
    host = new HostClient({ env: { ...scratch.env, ...keyring.env, PLINTHWICK_BROWSER: BROWSER } });
  });
  after(() => {
    host.close();
    auth.server.close();
    keyring.stop();
  });

  const inKeyring = (name) => keyring.lookup('application', 'plinthwick-office', 'scope', file, 'name', name);
  const written = () => JSON.stringify([host.events, host.responses]) + host.stderr;

  it('keeps a credential’s value in the keyring only, hands it to the server and removes it with the credential', async () => {
    await host.call('mcpSetCredential', { accountId: ACCOUNT, serverId: 'echo', key: 'BRAVE_API_KEY', secret: SECRET });
    const [entry] = JSON.parse(readFileSync(file, 'utf8')).credentials;
    assert.deepEqual(entry.inKeyring, ['secret']);
    assert.equal(readFileSync(file, 'utf8').includes(SECRET), false);
    assert.equal(statSync(file).mode & 0o777, 0o600);
    assert.equal(inKeyring(`mcp:${entry.id}:secret`), SECRET);

    const server = { id: 'echo', slug: 'echo', name: 'Echo', transport: 'stdio', command: 'node', args: [ECHO_SERVER] };
    new McpApprovals({ env: { PLINTHWICK_HOME: dir } }).approve(server.command, server.args);
    const called = await host.call('mcpCall', {
      server,
      tool: 'env',
      arguments: { name: 'BRAVE_API_KEY' },
      accountId: ACCOUNT,
      cwd: dir,
    });
    // The server had the value ("(unset)" otherwise), and the answer hides it.
    assert.deepEqual(called.content, [{ type: 'text', text: '[redacted]' }]);
    assert.equal(written().includes(SECRET), false);

    await host.call('mcpDeleteCredential', { accountId: ACCOUNT, serverId: 'echo', key: 'BRAVE_API_KEY' });
    assert.equal(inKeyring(`mcp:${entry.id}:secret`), null);
    assert.deepEqual((await host.call('mcpListCredentials', { accountId: ACCOUNT })).credentials, []);
  });

  it('keeps a sign-in’s tokens in the keyring, uses them from there and forgets them with the server', async () => {
    const server = { id: 'gh', slug: 'github', name: 'GitHub', transport: 'http' };
    Object.assign(server, { url: `http://127.0.0.1:${portOf(auth.server)}/mcp` });
    await host.call('mcpLogin', { server, accountId: ACCOUNT });
    const stored = readFileSync(file, 'utf8');
    assert.equal(stored.includes(ACCESS_TOKEN) || stored.includes(REFRESH_TOKEN), false);
    assert.deepEqual(JSON.parse(stored).signIns.gh.inKeyring, ['accessToken', 'refreshToken']);
    assert.equal(inKeyring('mcp-oauth:gh:accessToken'), ACCESS_TOKEN);

    // The remote server takes only the current access token: listing its tools reads it back from the keyring.
    const listed = await host.call('mcpListTools', { servers: [server], accountId: ACCOUNT });
    assert.deepEqual(
      listed.servers[0].tools.map((tool) => tool.name),
      ['whoami'],
    );
    assert.equal(written().includes(ACCESS_TOKEN) || written().includes(REFRESH_TOKEN), false);

    await host.call('mcpForgetServerCredentials', { serverId: 'gh' });
    assert.equal(inKeyring('mcp-oauth:gh:accessToken'), null);
    assert.deepEqual(await host.call('mcpListOAuth', {}), { serverIds: [] });
  });
});
