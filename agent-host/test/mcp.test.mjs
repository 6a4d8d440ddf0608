import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';

const SERVER_SCRIPT = path.join(HOST_DIR, 'test', 'fixtures', 'mcp', 'echo_server.mjs');
const ACCOUNT = 'account-1';
const SECRET = 'brave-9f2c41d7e8a6b3c5';

function echoServer(id, startedFile) {
  return { id, slug: id, name: `Echo ${id}`, transport: 'stdio', command: 'node', args: [SERVER_SCRIPT, startedFile] };
}

function remoteServer(id) {
  return { id, slug: id, name: id, transport: 'http', url: `https://${id}.example.com/mcp` };
}

function startsOf(file) {
  return existsSync(file) ? readFileSync(file, 'utf8').trim().split('\n').length : 0;
}

// A process that ended but whose parent is gone may linger as a zombie of
// the system's first process until it is reaped: it runs no more.
function isRunning(pid) {
  try {
    return !/^\d+ \(.*\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

const SCRIPT = {
  scripted: {
    turns: [
      {
        match: 'use echo',
        steps: [{ mcp: { server: 'echo-a', tool: 'echo', args: { text: 'ciao' } } }, { say: 'eco: {{mcp.text}}' }],
      },
      {
        match: 'read key',
        steps: [
          { mcp: { server: 'echo-a', tool: 'env', args: { name: 'BRAVE_API_KEY' } } },
          { say: 'chiave: {{mcp.text}}' },
        ],
      },
    ],
  },
};

describe('MCP servers and credentials', () => {
  let host;
  let dir;
  let startedA;
  let startedB;
  before(() => {
    const scratch = scratchSettings(SCRIPT);
    dir = scratch.dir;
    startedA = path.join(dir, 'started-a');
    startedB = path.join(dir, 'started-b');
    host = new HostClient({ env: scratch.env });
  });
  after(() => host.close());

  const prompt = (sessionKey, message) =>
    host.call('prompt', {
      sessionKey,
      message,
      accountId: ACCOUNT,
      projectId: 'project-1',
      cwd: dir,
      mcpServers: [echoServer('echo-a', startedA)],
    });
  const approval = (sessionKey) =>
    host.waitForEvent((event) => event.sessionKey === sessionKey && event.type === 'request');

  it('keeps credentials private: names listed, values never, file 0600, bad input refused', async () => {
    await host.call('mcpSetCredential', {
      accountId: ACCOUNT,
      serverId: 'echo-a',
      projectId: null,
      key: 'BRAVE_API_KEY',
      secret: ` ${SECRET} `,
    });
    await host.call('mcpSetCredential', {
      accountId: ACCOUNT,
      serverId: 'echo-a',
      projectId: 'project-2',
      key: 'OTHER',
      secret: 'x-other-secret',
    });
    const file = path.join(dir, 'pi', 'mcp-credentials.json');
    assert.equal(statSync(file).mode & 0o777, 0o600);
    const listed = await host.call('mcpListCredentials', { accountId: ACCOUNT, projectId: 'project-1' });
    assert.deepEqual(
      listed.credentials.map(({ serverId, projectId, key }) => ({ serverId, projectId, key })),
      [{ serverId: 'echo-a', projectId: null, key: 'BRAVE_API_KEY' }],
    );
    assert.equal(JSON.stringify(listed).includes(SECRET), false);
    for (const [key, secret, error] of [
      ['1KEY', 'v', 'Nome credenziale non valido'],
      ['K'.repeat(81), 'v', 'Nome credenziale non valido'],
      ['BRAVE_API_KEY', '  ', 'Indica il valore della credenziale'],
    ]) {
      await assert.rejects(host.call('mcpSetCredential', { accountId: ACCOUNT, serverId: 'echo-a', key, secret }), {
        message: error,
      });
    }
    await host.call('mcpDeleteCredential', {
      accountId: ACCOUNT,
      serverId: 'echo-a',
      projectId: 'project-2',
      key: 'OTHER',
    });
    const projectTwo = await host.call('mcpListCredentials', { accountId: ACCOUNT, projectId: 'project-2' });
    assert.deepEqual(
      projectTwo.credentials.map((entry) => entry.key),
      ['BRAVE_API_KEY'],
    );
  });

  it('never starts a command line the user has not approved here', async () => {
    const listed = await host.call('mcpListTools', {
      cwd: dir,
      servers: [echoServer('echo-a', startedA)],
      accountId: ACCOUNT,
      projectId: null,
    });
    assert.equal(listed.servers[0].code, 'mcp-command-not-approved');
    assert.match(listed.servers[0].error, /echo_server\.mjs/);
    await assert.rejects(
      host.call('mcpCall', { server: echoServer('echo-a', startedA), tool: 'echo', arguments: {}, accountId: ACCOUNT }),
      /va approvato su questo computer/,
    );

    const declined = prompt('mcp-decline', 'use echo');
    const asked = await approval('mcp-decline');
    assert.equal(asked.request.kind, 'command');
    assert.equal(asked.request.params.command, `node ${SERVER_SCRIPT} ${startedA}`);
    await host.call('respondRequest', {
      sessionKey: 'mcp-decline',
      requestId: asked.requestId,
      answer: { action: 'decline' },
    });
    const result = await declined;
    assert.equal(result.ok, true);
    const end = host.eventsOf('mcp-decline').find((event) => event.type === 'tool_execution_end');
    assert.equal(end.isError, true);
    assert.match(end.result, /non approvato/);
    assert.equal(startsOf(startedA), 0);
  });

  it('runs an approved server in a turn with its secret in the environment, redacted on the way out', async () => {
    const first = prompt('mcp-accept', 'use echo');
    const asked = await approval('mcp-accept');
    await host.call('respondRequest', {
      sessionKey: 'mcp-accept',
      requestId: asked.requestId,
      answer: { action: 'accept' },
    });
    assert.deepEqual(await first, { ok: true, text: 'eco: ciao' });
    assert.equal(statSync(path.join(dir, 'pi', 'mcp-approvals.json')).mode & 0o777, 0o600);

    // The same line runs again without asking; the server reads its secret but nothing shows it.
    assert.deepEqual(await prompt('mcp-secret', 'read key'), { ok: true, text: 'chiave: [redacted]' });
    assert.equal(
      host.eventsOf('mcp-secret').some((event) => event.type === 'request'),
      false,
    );
    assert.equal(JSON.stringify(host.events).includes(SECRET), false);
    assert.equal(startsOf(startedA), 2);
  });

  it('lists and calls the tools of approved servers, a changed line asking again', async () => {
    const listed = await host.call('mcpListTools', {
      cwd: dir,
      servers: [echoServer('echo-a', startedA), echoServer('echo-b', startedB)],
      accountId: ACCOUNT,
      projectId: null,
    });
    assert.deepEqual(
      listed.servers[0].tools.map((tool) => tool.name),
      ['echo', 'env'],
    );
    assert.equal(listed.servers[1].code, 'mcp-command-not-approved');
    assert.equal(startsOf(startedB), 0);
    const called = await host.call('mcpCall', {
      server: echoServer('echo-a', startedA),
      tool: 'env',
      arguments: { name: 'BRAVE_API_KEY' },
      accountId: ACCOUNT,
    });
    assert.deepEqual(called.content, [{ type: 'text', text: '[redacted]' }]);
  });

  it('forgets a deleted server’s secrets', async () => {
    await host.call('mcpForgetServerCredentials', { serverId: 'echo-a' });
    assert.deepEqual((await host.call('mcpListCredentials', { accountId: ACCOUNT })).credentials, []);
    assert.deepEqual(await host.call('mcpListOAuth', {}), { serverIds: [] });
  });

  it('ends its server processes with the run', async () => {
    const pids = readFileSync(startedA, 'utf8').trim().split('\n').map(Number);
    const deadline = Date.now() + 5000;
    while (pids.some(isRunning) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    assert.deepEqual(pids.filter(isRunning), []);
  });
});

describe('MCP servers handed to a command-line agent', () => {
  let host;
  let dir;
  before(() => {
    const scratch = scratchSettings({});
    dir = scratch.dir;
    host = new HostClient({ env: scratch.env, withFixtures: true });
  });
  after(() => host.close());

  it('gives Claude Code the approved servers with their secrets in a private file removed after the run', async () => {
    await host.call('mcpSetCredential', {
      accountId: ACCOUNT,
      serverId: 'echo-a',
      key: 'BRAVE_API_KEY',
      secret: SECRET,
    });
    // A sign-in kept here for one of the two remote servers.
    const file = path.join(dir, 'pi', 'mcp-credentials.json');
    const stored = JSON.parse(readFileSync(file, 'utf8'));
    writeFileSync(
      file,
      JSON.stringify({ ...stored, signIns: { web: { accountId: ACCOUNT, accessToken: 'tok-web-1' } } }),
    );
    const running = host.call('prompt', {
      sessionKey: 'cli-mcp',
      provider: 'claude',
      message: 'MCPTOOL',
      accountId: ACCOUNT,
      cwd: dir,
      mcpServers: [echoServer('echo-a', path.join(dir, 'started')), remoteServer('web'), remoteServer('docs')],
    });
    const asked = await host.waitForEvent((event) => event.sessionKey === 'cli-mcp' && event.type === 'request');
    assert.equal(asked.request.params.command, `node ${SERVER_SCRIPT} ${path.join(dir, 'started')}`);
    await host.call('respondRequest', {
      sessionKey: 'cli-mcp',
      requestId: asked.requestId,
      answer: { action: 'accept' },
    });
    assert.deepEqual(await running, {
      ok: true,
      text: 'echo-a mode=600 strict=true key=[redacted] remote=web:bearer,docs:none',
    });
    assert.deepEqual(readdirSync(path.join(dir, 'pi', 'run-mcp')), []);
    assert.equal(JSON.stringify(host.events).includes(SECRET), false);
  });

  it('does not start the tool when the user declines a server', async () => {
    const running = host.call('prompt', {
      sessionKey: 'cli-declined',
      provider: 'claude',
      message: 'MCPTOOL',
      accountId: ACCOUNT,
      cwd: dir,
      mcpServers: [echoServer('echo-b', path.join(dir, 'started-b'))],
    });
    const asked = await host.waitForEvent((event) => event.sessionKey === 'cli-declined' && event.type === 'request');
    await host.call('respondRequest', {
      sessionKey: 'cli-declined',
      requestId: asked.requestId,
      answer: { action: 'decline' },
    });
    const result = await running;
    assert.equal(result.ok, false);
    assert.match(result.error, /non approvato/);
    assert.equal(startsOf(path.join(dir, 'started-b')), 0);
  });
});
