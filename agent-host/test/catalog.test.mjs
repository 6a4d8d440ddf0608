import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';

import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';

// A host whose HOME is a scratch folder too, so the tools' own credential
// files and skills are the test's, never the user's.
function scratchHost(settings = {}, { withFixtures = true, extraEnv = {} } = {}) {
  const scratch = scratchSettings(settings);
  const home = path.join(scratch.dir, 'home');
  mkdirSync(home, { recursive: true });
  const env = { ...scratch.env, HOME: home, ...extraEnv };
  const host = new HostClient({ env, withFixtures });
  return { host, home, dir: scratch.dir, env };
}

function write(file, text) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
}

describe('catalogue and default model', () => {
  it('lists the built-in agent and the command-line tools as they are on this computer', async () => {
    const { host, home } = scratchHost();
    try {
      write(path.join(home, '.codex', 'auth.json'), '{}');
      const catalog = await host.call('catalog');
      assert.equal(catalog.available, true);
      assert.deepEqual([catalog.defaultProvider, catalog.defaultModel], ['scripted', 'scripted']);
      const byId = Object.fromEntries(catalog.providers.map((provider) => [provider.id, provider]));
      assert.deepEqual(Object.keys(byId), ['scripted', 'claude', 'codex', 'cursor']);
      assert.equal(byId.scripted.authenticated, true);
      // the built-in agent plays MCP calls itself; a tool that cannot pass servers says so
      assert.deepEqual([byId.scripted.capabilities, byId.codex.capabilities], [{ mcp: true }, { mcp: false }]);
      assert.equal(byId.codex.authenticated, true);
      assert.deepEqual(byId.codex.auth.cli, {
        installed: true,
        path: byId.codex.auth.cli.path,
        version: 'codex-cli 0.9.0',
        installCommand: 'npm install -g @openai/codex',
        loginCommand: 'codex login',
        installUrl: 'https://github.com/openai/codex',
        canLogout: true,
        supportsMcp: false,
      });
      assert.equal(byId.claude.authenticated, false);
      assert.equal(byId.claude.auth.cli.supportsMcp, true);
      assert.equal(byId.claude.models[0].available, false);
      assert.equal(byId.cursor.auth.cli.installed, false);

      await host.call('logout', { providerId: 'codex' });
      const after = await host.call('catalog');
      assert.equal(after.providers.find((provider) => provider.id === 'codex').authenticated, false);
    } finally {
      host.close();
    }
  });

  it('keeps the default model and runs a prompt without provider on it', async () => {
    const { host } = scratchHost();
    try {
      await host.call('setDefaultModel', { providerId: 'codex', modelId: 'default' });
      const catalog = await host.call('catalog');
      assert.deepEqual([catalog.defaultProvider, catalog.defaultModel], ['codex', 'default']);
      const office = await host.call('officeCatalog', { providerId: 'claude' });
      assert.equal(office.defaultProvider, 'claude');
      assert.equal((await host.call('officeCatalog', { providerId: null })).defaultProvider, 'codex');
      const result = await host.call('prompt', { sessionKey: 'd-1', cwd: process.cwd(), message: 'elenca' });
      assert.deepEqual(result, { ok: true, text: 'fatto' });
    } finally {
      host.close();
    }
  });

  const failures = [
    ['unknown provider', 'setDefaultModel', { providerId: 'nobody', modelId: 'x' }, 'Agente sconosciuto: nobody'],
    [
      'unknown model',
      'setDefaultModel',
      { providerId: 'scripted', modelId: 'gpt' },
      'Modello sconosciuto per Agente dimostrativo: gpt',
    ],
    [
      'logout of the built-in agent',
      'logout',
      { providerId: 'scripted' },
      'L’agente dimostrativo non richiede un accesso.',
    ],
    [
      'logout without a logout command',
      'logout',
      { providerId: 'claude' },
      'Claude Code non permette di uscire da qui: usa il suo comando nel terminale.',
    ],
    ['blank token', 'setClaudeCodeRemoteToken', { token: '   ' }, 'Token mancante.'],
    ['token with blanks inside', 'setCopilotRemoteToken', { token: 'a b c d' }, 'Token non valido.'],
  ];
  for (const [name, method, params, error] of failures) {
    it(`rejects: ${name}`, async () => {
      const { host } = scratchHost();
      try {
        const reply = await host.send(method, params);
        assert.deepEqual([reply.success, reply.error], [false, error]);
      } finally {
        host.close();
      }
    });
  }
});

describe('remote credentials', () => {
  it('sign a teammate’s run in with what is kept for teammates, never the owner’s login', async () => {
    const { host, home, dir, env } = scratchHost({}, { extraEnv: { ANTHROPIC_API_KEY: 'owner-key-0123456789' } });
    write(path.join(home, '.claude', '.credentials.json'), '{}');
    const whoami = (target, extra) =>
      target.call('prompt', {
        sessionKey: `w-${Math.random()}`,
        provider: 'claude',
        cwd: dir,
        message: 'WHOAMI',
        ...extra,
      });
    try {
      assert.deepEqual(await whoami(host, { remote: true }), {
        ok: false,
        error: 'Claude Code non ha un accesso per i run dei membri del team su questo computer.',
      });
      assert.deepEqual((await host.call('remoteCredentialsStatus')).providers, []);
      assert.equal((await whoami(host, {})).text, `home=${home} oauth=no key=yes`);

      await host.call('setClaudeCodeRemoteToken', { token: 'sk-ant-oat01-teammates-0123456789' });
      const teammateHome = path.join(dir, 'pi', 'remote', 'claude');
      assert.equal((await whoami(host, { remote: true })).text, `home=${teammateHome} oauth=yes key=no`);
      assert.equal(statSync(teammateHome).mode & 0o777, 0o700);
      assert.deepEqual((await host.call('remoteCredentialsStatus')).providers, ['claude']);
    } finally {
      host.close();
    }

    // The host the application starts for teammates' runs: every prompt is one.
    const remoteHost = new HostClient({ env: { ...env, FENNICK_REMOTE_RUN: '1' }, withFixtures: true });
    try {
      assert.equal(
        (await whoami(remoteHost, {})).text,
        `home=${path.join(dir, 'pi', 'remote', 'claude')} oauth=yes key=no`,
      );
    } finally {
      remoteHost.close();
    }
  });

  it('keep a Cursor login for teammates apart from the owner’s, and run teammates on it', async () => {
    const cursorBin = path.join(HOST_DIR, 'test', 'fixtures', 'cursor-bin');
    const { host, home, dir } = scratchHost({}, { extraEnv: { PATH: `${cursorBin}:${process.env.PATH}` } });
    const teammateHome = path.join(dir, 'pi', 'remote', 'cursor');
    try {
      const run = (extra) =>
        host.call('prompt', { sessionKey: `k-${Math.random()}`, provider: 'cursor', cwd: dir, message: 'x', ...extra });
      assert.equal((await run({ remote: true })).ok, false);
      assert.deepEqual(await host.call('login', { providerId: 'cursor', remote: true }), { ok: true });
      assert.ok(host.eventsOf('login:remote:cursor').some((event) => event.type === 'login_url'));
      assert.equal(existsSync(path.join(home, '.cursor', 'cli-config.json')), false);
      assert.deepEqual(await host.call('remoteCredentialsStatus'), {
        claudeCode: false,
        cursor: true,
        copilot: false,
        providers: ['cursor'],
      });
      assert.equal((await run({ remote: true })).text, `home=${teammateHome}`);
      assert.equal((await run({})).text, `home=${home}`);
    } finally {
      host.close();
    }
  });

  it('are stored for this user only and never shown back', async () => {
    const secret = 'sk-ant-oat01-remote-0123456789';
    const first = scratchHost();
    const file = path.join(first.dir, 'pi', 'remote-credentials.json');
    try {
      assert.equal(await first.host.call('setClaudeCodeRemoteToken', { token: ` ${secret} ` }), null);
      await first.host.call('setCopilotRemoteToken', { token: 'ghp_copilot0123456789' });
      assert.equal(statSync(file).mode & 0o777, 0o600);
      assert.equal(statSync(path.dirname(file)).mode & 0o777, 0o700);
      assert.equal(JSON.parse(readFileSync(file, 'utf8')).claudeCode.token, secret);
      const status = await first.host.call('remoteCredentialsStatus');
      assert.deepEqual(status, { claudeCode: true, cursor: false, copilot: true, providers: ['claude'] });
      assert.equal((await first.host.call('claudeCodeRemoteTokenStatus')).stored, true);
      const echoed = await first.host.call('prompt', { sessionKey: 'r-1', message: `say ${secret}` });
      assert.equal(echoed.text, 'Ricevuto: say [redacted]');
    } finally {
      first.host.close();
    }

    // A new host learns the stored token before anything can echo it.
    const second = new HostClient({ env: first.env, withFixtures: true });
    try {
      const echoed = await second.call('prompt', { sessionKey: 'r-2', message: secret });
      assert.equal(echoed.text, 'Ricevuto: [redacted]');
      await second.call('removeClaudeCodeRemoteToken');
      await second.call('removeCursorRemoteLogin');
      const status = await second.call('remoteCredentialsStatus');
      assert.deepEqual(status, { claudeCode: false, cursor: false, copilot: true, providers: [] });
      const everything =
        JSON.stringify([first.host.events, first.host.responses, second.events, second.responses]) +
        first.host.stderr +
        second.stderr;
      assert.ok(!everything.includes(secret));
    } finally {
      second.close();
    }
  });
});

describe('skills, office processes and latency', () => {
  it('lists the skills installed for every project, ours first', async () => {
    const { host, home, dir } = scratchHost();
    try {
      write(
        path.join(dir, 'skills', 'review', 'SKILL.md'),
        '---\nname: Revisione\ndescription: "Controlla il codice"\n---\nLeggi tutto.\n',
      );
      write(path.join(home, '.claude', 'skills', 'review', 'SKILL.md'), 'shadowed');
      write(path.join(home, '.claude', 'skills', 'deploy', 'SKILL.md'), 'Solo istruzioni.');
      write(path.join(home, '.claude', 'skills', 'empty', 'README.md'), 'not a skill');
      const { skills } = await host.call('listGlobalSkills');
      assert.deepEqual(
        skills.map((skill) => [skill.slug, skill.name, skill.description, skill.body, skill.origin]),
        [
          ['review', 'Revisione', 'Controlla il codice', 'Leggi tutto.', 'plinthwick'],
          ['deploy', 'deploy', '', 'Solo istruzioni.', 'claude'],
        ],
      );
    } finally {
      host.close();
    }
  });

  it('stops only the office’s own runs and takes latency samples', async () => {
    const { host } = scratchHost({
      scripted: { turns: [{ steps: [{ say: 'inizio' }, { sleep: 5000 }, { say: 'fine' }] }] },
    });
    try {
      const office = host.call('prompt', { sessionKey: 'o-1', message: 'x', officeChat: true });
      const task = host.call('prompt', { sessionKey: 't-1', message: 'x' });
      await host.waitForEvent((event) => event.sessionKey === 't-1' && event.type === 'text_delta');
      await host.waitForEvent((event) => event.sessionKey === 'o-1' && event.type === 'text_delta');
      assert.equal(await host.call('closeOfficeProcesses'), null);
      assert.deepEqual(await office, { ok: false, code: 'aborted', error: 'Esecuzione interrotta.' });
      assert.equal(host.eventsOf('t-1').filter((event) => event.type === 'error').length, 0);
      await host.call('abort', { sessionKey: 't-1' });
      await task;
      assert.equal(
        await host.call('recordOfficeLatency', {
          sample: { jobId: 'j', stage: 'answer', outcome: 'ok', durations: { totalMs: 12.4 } },
        }),
        null,
      );
      assert.equal(await host.call('recordOfficeLatency', { sample: [1, 2] }), null);
      for (let i = 0; i < 100 && !host.stderr.includes('[tobbin-latency]'); i += 1)
        await new Promise((r) => setTimeout(r, 10));
      assert.match(host.stderr, /\[tobbin-latency\] answer ok 12ms/);
    } finally {
      host.close();
    }
  });
});
