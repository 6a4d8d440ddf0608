import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

// Alive and not merely a zombie waiting for its parent.
function isRunning(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

const TOOL_TOKEN = 'sk-ant-oat01-FakeLoginToken0123456789abcdef';

describe('command-line agent adapters (fake executables)', () => {
  let host;
  let pidFile;
  before(() => {
    const scratch = scratchSettings({});
    pidFile = path.join(scratch.dir, 'worker.pid');
    const env = { ...scratch.env, FAKE_CLAUDE_TOKEN: TOOL_TOKEN, FAKE_TOOL_PID_FILE: pidFile };
    host = new HostClient({ env, withFixtures: true });
  });
  after(() => host.close());

  it('drives Claude Code stream-json into agent events', async () => {
    const result = await host.call('prompt', {
      sessionKey: 'c-1',
      provider: 'claude',
      cwd: process.cwd(),
      systemPrompt: 'regole',
      message: 'leggi a.txt',
    });
    assert.deepEqual(result, { ok: true, text: 'Letto: leggi a.txt' });
    const events = host.eventsOf('c-1');
    const start = events.find((event) => event.type === 'tool_execution_start');
    const end = events.find((event) => event.type === 'tool_execution_end');
    assert.deepEqual([start.toolCallId, start.toolName, start.args], ['toolu_1', 'Read', { file_path: 'a.txt' }]);
    assert.deepEqual([end.toolName, end.isError, end.result], ['Read', false, 'contents']);
    assert.equal(events.find((event) => event.type === 'final').text, 'Letto: leggi a.txt');
  });

  it('reports a Claude Code failure with its stderr', async () => {
    const result = await host.call('prompt', {
      sessionKey: 'c-2',
      provider: 'claude',
      cwd: process.cwd(),
      message: 'FAIL now',
    });
    assert.equal(result.ok, false);
    assert.match(result.error, /codice 2:\nfake claude: something broke/);
  });

  it('drives Codex exec --json into agent events', async () => {
    const result = await host.call('prompt', {
      sessionKey: 'x-1',
      provider: 'codex',
      cwd: process.cwd(),
      message: 'elenca',
    });
    assert.deepEqual(result, { ok: true, text: 'fatto' });
    const end = host.eventsOf('x-1').find((event) => event.type === 'tool_execution_end');
    assert.deepEqual([end.toolName, end.args, end.isError], ['shell', { command: 'ls' }, false]);
    const failed = await host.call('prompt', {
      sessionKey: 'x-2',
      provider: 'codex',
      cwd: process.cwd(),
      message: 'FAIL',
    });
    assert.deepEqual(failed, { ok: false, error: 'Codex: model refused' });
  });

  it("runs an Ask turn in the tool's own read-only mode, and an Agent turn without it", async () => {
    const argv = async (provider, mode) => {
      const result = await host.call('prompt', {
        sessionKey: `argv-${provider}-${mode}`,
        provider,
        cwd: process.cwd(),
        mode,
        message: 'ARGV',
      });
      return result.text;
    };
    assert.match(await argv('claude', 'ask'), /--permission-mode plan/);
    assert.match(await argv('codex', 'ask'), /--sandbox read-only/);
    assert.doesNotMatch(await argv('claude', 'agent'), /--permission-mode/);
    assert.doesNotMatch(await argv('codex', 'agent'), /--sandbox/);
  });

  it('runs a CLI login with the device address and the typed code', async () => {
    const login = host.call('login', { providerId: 'codex', remote: false });
    const url = await host.waitForEvent((event) => event.sessionKey === 'login:codex' && event.type === 'login_url');
    assert.equal(url.url, 'https://auth.example.test/device');
    await host.call('loginInput', { value: '1234' });
    assert.deepEqual(await login, { ok: true });
  });

  it('keeps the token a tool login prints out of every event and reply', async () => {
    assert.deepEqual(await host.call('login', { providerId: 'claude', remote: false }), { ok: true });
    const lines = host.eventsOf('login:claude').filter((event) => event.type === 'login_output');
    assert.ok(lines.some((event) => event.text === '[redacted]'));
    const echoed = await host.call('prompt', { sessionKey: 'c-3', provider: 'scripted', message: TOOL_TOKEN });
    assert.equal(echoed.text, 'Ricevuto: [redacted]');
    assert.ok(!JSON.stringify([host.events, host.responses]).includes(TOOL_TOKEN));
  });

  it('ends the tool and everything it started on abort', async () => {
    const prompt = host.call('prompt', { sessionKey: 'c-4', provider: 'claude', cwd: process.cwd(), message: 'SLOW' });
    await host.waitForEvent((event) => event.sessionKey === 'c-4' && event.type === 'text_delta');
    const worker = Number(readFileSync(pidFile, 'utf8'));
    assert.ok(isRunning(worker));
    await host.call('abort', { sessionKey: 'c-4' });
    assert.deepEqual(await prompt, { ok: false, code: 'aborted', error: 'Esecuzione interrotta.' });
    for (let i = 0; i < 300 && isRunning(worker); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(isRunning(worker), false);
  });

  it('ends the tool and everything it started when the host is killed', async () => {
    const scratch = scratchSettings({});
    const ownFile = path.join(scratch.dir, 'worker.pid');
    const doomed = new HostClient({ env: { ...scratch.env, FAKE_TOOL_PID_FILE: ownFile }, withFixtures: true });
    doomed
      .call('prompt', { sessionKey: 'k-1', provider: 'claude', cwd: process.cwd(), message: 'SLOW' })
      .catch(() => {});
    await doomed.waitForEvent((event) => event.type === 'text_delta');
    const worker = Number(readFileSync(ownFile, 'utf8'));
    doomed.close();
    for (let i = 0; i < 300 && isRunning(worker); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(isRunning(worker), false);
  });

  it('rejects a missing tool and a missing folder clearly', async () => {
    const missing = await host.call('prompt', {
      sessionKey: 'm-1',
      provider: 'cursor',
      cwd: process.cwd(),
      message: 'x',
    });
    assert.deepEqual(missing, { ok: false, error: 'Cursor non è installato su questo computer.' });
    const folder = await host.call('prompt', {
      sessionKey: 'm-2',
      provider: 'claude',
      cwd: '/no/such/folder',
      message: 'x',
    });
    assert.deepEqual(folder, { ok: false, error: 'Cartella del run non trovata: /no/such/folder' });
  });
});
