import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

const SCRIPT = {
  scripted: {
    turns: [
      {
        match: 'question',
        steps: [
          { say: 'Prima di iniziare. ' },
          {
            ask: {
              kind: 'questions',
              prompt: 'Quale colore?',
              params: { questions: [{ id: 'color', question: 'Quale colore?', options: [] }] },
            },
          },
          { say: 'Scelto: {{answers.color}} ({{answer.action}})' },
        ],
      },
      { match: 'slow', steps: [{ say: 'inizio' }, { sleep: 10000 }, { say: 'mai' }] },
      {
        match: 'tools',
        steps: [
          { tool: 'list_files', args: {} },
          { tool: 'read_file', args: { path: '../../etc/passwd' } },
          { say: 'ok' },
        ],
      },
      { match: 'broken', steps: [{ fail: 'Il modello è andato storto' }] },
    ],
    login: { url: 'http://127.0.0.1:1/login', code: '4711' },
  },
};

describe('line protocol', () => {
  let host;
  before(() => {
    host = new HostClient(scratchSettings(SCRIPT));
  });
  after(() => host.close());

  const cases = [
    { name: 'unknown method', method: 'noSuchMethod', error: 'Metodo dell’agente sconosciuto: noSuchMethod' },
    {
      name: 'document workspace without input',
      method: 'documentWorkspace',
      params: { input: null },
      error: 'Operazione documentale sconosciuta: undefined',
    },
    {
      name: 'plan check without kind',
      method: 'runPlanCheck',
      params: { cwd: '/', command: 'make test', sessionKey: 's' },
      error: 'Tipo di verifica non valido.',
    },
    {
      name: 'prompt without session key',
      method: 'prompt',
      params: { message: 'x' },
      error: 'Chiave di sessione mancante.',
    },
    {
      name: 'answer to a request nobody asked',
      method: 'respondRequest',
      params: { sessionKey: 'none', requestId: 'request-9', answer: { action: 'accept' } },
      error: 'Richiesta non trovata o già chiusa.',
    },
    {
      name: 'login input without a login',
      method: 'loginInput',
      params: { value: 'x' },
      error: 'Nessun accesso in corso.',
    },
    {
      name: 'wait for a session never run',
      method: 'waitPrompt',
      params: { sessionKey: 'never' },
      result: { ok: false, code: 'session-not-found', error: 'Nessuna esecuzione trovata per questa sessione.' },
    },
    { name: 'abort of an idle session', method: 'abort', params: { sessionKey: 'idle' }, result: null },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const reply = await host.send(c.method, c.params);
      if (c.error) {
        assert.equal(reply.success, false);
        assert.equal(reply.error, c.error);
      } else {
        assert.equal(reply.success, true);
        assert.deepEqual(reply.result, c.result);
      }
    });
  }

  it('skips a line that is not JSON and answers the next request', async () => {
    host.writeLine('{"id": "req-x", "method": ');
    host.writeLine('');
    assert.deepEqual(await host.call('ping'), { pong: true });
    // Standard error is a separate pipe: its line may trail the reply.
    for (let i = 0; i < 100 && !host.stderr.includes('non è JSON'); i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    assert.match(host.stderr, /non è JSON/);
  });

  it('answers a request without an id under the empty id', async () => {
    const before = host.responses.length;
    host.writeLine(JSON.stringify({ method: 'ping' }));
    await host.call('ping');
    const extra = host.responses.slice(before).find((reply) => reply.id === '');
    assert.deepEqual(extra?.result, { pong: true });
  });

  it('streams a run with its session key and answers once', async () => {
    const result = await host.call('prompt', { sessionKey: 'plain', message: 'ciao\naltro' });
    assert.deepEqual(result, { ok: true, text: 'Ricevuto: ciao' });
    const types = host.eventsOf('plain').map((event) => event.type);
    assert.deepEqual(types, [
      'start',
      'provider_started',
      'message_start',
      'text_delta',
      'final',
      'cli_latency',
      'done',
    ]);
    assert.deepEqual(await host.call('waitPrompt', { sessionKey: 'plain' }), { ok: true });
  });

  it('keeps a session key holding a lease token whole while the token is redacted elsewhere', async () => {
    const leaseToken = 'lease-7f3a9c';
    const sessionKey = `tobbin:job-1:${leaseToken}`;
    const result = await host.call('prompt', {
      sessionKey,
      message: `echo ${leaseToken}`,
      plinthwick: { context: { leaseToken } },
    });
    assert.deepEqual(result, { ok: true, text: 'Ricevuto: echo [redacted]' });
    const events = host.eventsOf(sessionKey);
    assert.deepEqual(events.at(-3), { type: 'final', text: 'Ricevuto: echo [redacted]', sessionKey });
    assert.ok(!JSON.stringify(events.map(({ sessionKey: _key, ...rest }) => rest)).includes(leaseToken));
    assert.deepEqual(await host.call('waitPrompt', { sessionKey }), { ok: true });
  });

  it('aborts a run in progress', async () => {
    const prompt = host.send('prompt', { sessionKey: 'slow-1', message: 'slow please' });
    await host.waitForEvent((event) => event.sessionKey === 'slow-1' && event.type === 'text_delta');
    const second = await host.send('prompt', { sessionKey: 'slow-1', message: 'slow again' });
    assert.equal(second.error, 'Un prompt è già in corso per questa sessione.');
    assert.equal((await host.send('abort', { sessionKey: 'slow-1' })).success, true);
    const reply = await prompt;
    assert.deepEqual(reply.result, { ok: false, code: 'aborted', error: 'Esecuzione interrotta.' });
    const events = host.eventsOf('slow-1');
    assert.equal(events.at(-2).type, 'error');
    assert.equal(events.at(-1).type, 'done');
    assert.ok(!events.some((event) => event.text === 'mai'));
    assert.equal(host.responses.filter((r) => r.id === reply.id).length, 1);
  });

  it('asks a question and continues with the answer', async () => {
    const prompt = host.call('prompt', { sessionKey: 'q-1', message: 'a question' });
    const asked = await host.waitForEvent((event) => event.sessionKey === 'q-1' && event.type === 'request');
    assert.equal(asked.request.kind, 'questions');
    await host.call('respondRequest', {
      sessionKey: 'q-1',
      requestId: asked.requestId,
      answer: { action: 'accept', content: {}, answers: { color: 'verde' } },
    });
    assert.deepEqual(await prompt, { ok: true, text: 'Prima di iniziare. Scelto: verde (accept)' });
    const resolved = host.eventsOf('q-1').filter((event) => event.type === 'request_resolved');
    assert.deepEqual(
      resolved.map((event) => event.requestId),
      [asked.requestId],
    );
  });

  it('runs tools inside the run folder only', async () => {
    const result = await host.call('prompt', { sessionKey: 't-1', message: 'tools', cwd: process.cwd() });
    assert.equal(result.ok, true);
    const ends = host.eventsOf('t-1').filter((event) => event.type === 'tool_execution_end');
    assert.equal(ends[0].isError, false);
    assert.ok(ends[0].result.includes('package.json'));
    assert.equal(ends[1].isError, true);
    assert.match(ends[1].result, /fuori dalla cartella|ENOENT/);
  });

  it('reports a failed run as an error event and ok false', async () => {
    const result = await host.call('prompt', { sessionKey: 'b-1', message: 'broken' });
    assert.deepEqual(result, { ok: false, error: 'Il modello è andato storto' });
    assert.deepEqual(await host.call('waitPrompt', { sessionKey: 'b-1' }), {
      ok: false,
      error: 'Il modello è andato storto',
    });
    const error = host.eventsOf('b-1').find((event) => event.type === 'error');
    assert.equal(error.isError, true);
  });

  it('logs in with a code and keeps the code out of every event', async () => {
    const login = host.call('login', { providerId: 'scripted', remote: true });
    const url = await host.waitForEvent(
      (event) => event.sessionKey === 'login:remote:scripted' && event.type === 'login_url',
    );
    assert.equal(url.url, 'http://127.0.0.1:1/login');
    await host.call('loginInput', { value: '4711' });
    assert.deepEqual(await login, { ok: true });

    const failing = host.call('login', { providerId: 'scripted', remote: false });
    await host.waitForEvent((event) => event.sessionKey === 'login:scripted' && event.type === 'login_url');
    await host.call('cancelLogin');
    assert.deepEqual(await failing, { ok: false, error: 'Accesso annullato.' });
    assert.ok(!JSON.stringify(host.events).includes('4711'));
  });
});

describe('secrets', () => {
  it('never leave the host in events, replies or the log', async () => {
    const secret = 'sk-live-0123456789abcdef';
    const host = new HostClient(
      scratchSettings({ scripted: { turns: [{ steps: [{ say: `token is ${secret}` }, { fail: `bad ${secret}` }] }] } }),
    );
    try {
      const result = await host.call('prompt', {
        sessionKey: 's-1',
        message: 'hi',
        mcpServers: [{ name: 'x', env: { API: secret } }],
      });
      assert.equal(result.ok, false);
      const everything = JSON.stringify([host.events, host.responses]) + host.stderr;
      assert.ok(!everything.includes(secret));
      assert.ok(everything.includes('[redacted]'));
    } finally {
      host.close();
    }
  });
});

describe('inactivity watchdog', () => {
  it('stops a run that stays silent with the caller’s text', async () => {
    const host = new HostClient(
      scratchSettings({
        watchdog: { inactivityMs: 150 },
        scripted: { turns: [{ steps: [{ say: 'inizio' }, { sleep: 5000 }] }] },
      }),
    );
    try {
      const result = await host.call('prompt', {
        sessionKey: 'w-1',
        message: 'x',
        watchdogMessages: { promptTimeout: 'Troppo silenzio.' },
      });
      assert.deepEqual(result, { ok: false, error: 'Troppo silenzio.' });
    } finally {
      host.close();
    }
  });
});
