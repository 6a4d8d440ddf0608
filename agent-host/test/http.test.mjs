import assert from 'node:assert/strict';
import { request } from 'node:http';
import { after, before, describe, it } from 'node:test';

import { createPiServer, listenOnLoopback } from '../http.mjs';
import { scratchSettings } from './host_client.mjs';

describe('HTTP road at /__pi', () => {
  let server;
  let base;
  before(async () => {
    server = createPiServer({ env: { ...process.env, ...scratchSettings({}).env } });
    base = await listenOnLoopback(server, 0);
  });
  after(() => server.close());

  const post = (body, headers = {}) =>
    fetch(base, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...headers },
      body: JSON.stringify(body),
    });

  it('answers plain methods as JSON and failures as text', async () => {
    const ok = await post({ method: 'ping' });
    assert.deepEqual([ok.status, await ok.json()], [200, { pong: true }]);
    const failed = await post({ method: 'documentWorkspace', input: { action: 'erase' } });
    assert.deepEqual([failed.status, await failed.text()], [500, 'Operazione documentale sconosciuta: erase']);
  });

  it('streams a prompt as data records of its session', async () => {
    const response = await post({ method: 'prompt', sessionKey: 'web-1', message: 'ciao' });
    assert.equal(response.status, 200);
    const records = (await response.text()).split('\n\n').filter(Boolean);
    const events = records.map((record) => JSON.parse(record.replace(/^data:\s*/, '')));
    assert.deepEqual(
      events.map((event) => event.type),
      ['start', 'provider_started', 'message_start', 'text_delta', 'final', 'cli_latency', 'done'],
    );
    assert.ok(events.every((event) => event.sessionKey === 'web-1'));
  });

  it('streams the events of a session whose key holds a value given under a secret name, that value hidden in them', async () => {
    const lease = '3f0b1c2d-1111-4a4e-9d54-1f2a3b4c5d6e';
    const response = await post({
      method: 'prompt',
      sessionKey: `tobbin:job-1:${lease}`,
      message: `ripeti ${lease}`,
      plinthwick: { context: { action: 'context', leaseToken: lease } },
    });
    const events = (await response.text())
      .split('\n\n')
      .filter(Boolean)
      .map((record) => JSON.parse(record.replace(/^data:\s*/, '')));
    assert.equal(events.at(-1)?.type, 'done');
    assert.ok(events.every((event) => event.sessionKey === `tobbin:job-1:${lease}`));
    assert.ok(!JSON.stringify(events.map(({ sessionKey: _key, ...event }) => event)).includes(lease));
  });

  it('requires the run token when one is set', async () => {
    const guarded = createPiServer({
      env: { ...process.env, ...scratchSettings({}).env, PLINTHWICK_PI_TOKEN: 'run-secret' },
    });
    const url = await listenOnLoopback(guarded, 0);
    const call = (headers) =>
      fetch(url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', ...headers },
        body: '{"method":"ping"}',
      });
    try {
      assert.equal((await call({})).status, 401);
      assert.equal((await call({ 'x-plinthwick-pi-token': 'run-secret' })).status, 200);
      assert.equal((await call({ Authorization: 'Bearer run-secret' })).status, 200);
      assert.equal((await call({ Authorization: 'Bearer run-secreT' })).status, 401);
    } finally {
      guarded.close();
    }
  });

  it('refuses foreign pages and hosts', async () => {
    assert.equal((await post({ method: 'ping' }, { Origin: 'https://evil.example' })).status, 403);
    assert.equal((await post({ method: 'ping' }, { Origin: 'http://localhost:5173' })).status, 200);
    const rebound = await new Promise((resolve, reject) => {
      const sent = request(
        base,
        { method: 'POST', headers: { 'Content-Type': 'application/json', Host: 'attacker.example' } },
        resolve,
      );
      sent.on('error', reject);
      sent.end('{"method":"ping"}');
    });
    assert.equal(rebound.statusCode, 403);
    rebound.resume();
    const form = await fetch(base, {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain' },
      body: '{"method":"ping"}',
    });
    assert.equal(form.status, 415);
  });
});
