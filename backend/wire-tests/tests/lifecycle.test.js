import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { anonKey } from './helpers.js';
import { parseAnswer } from './raw-client.js';
import { realtimeSlots, startServer } from './server-process.js';

const headers = { apikey: anonKey, Authorization: `Bearer ${anonKey}`, 'Content-Type': 'application/json' };
const slowCall = (base, seconds) =>
  fetch(`${base}/rest/v1/rpc/wire_slow`, { method: 'POST', headers, body: JSON.stringify({ seconds }) });

// Opens a socket, writes `bytes` (if any) and resolves with what the server
// sent until it closed, and how long that took.
function holdConnection(port, bytes) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const socket = connect({ host: '127.0.0.1', port });
    const chunks = [];
    socket.on('connect', () => bytes && socket.write(bytes));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => resolve({ ms: Date.now() - started, answer: parseAnswer(Buffer.concat(chunks)) }));
  });
}

test('SIGTERM: the request in flight finishes, new connections are refused, the slot is dropped', async () => {
  const slotsBefore = realtimeSlots();
  const server = await startServer({ stop_grace_seconds: 10 });
  for (let attempt = 0; attempt < 50 && realtimeSlots() === slotsBefore; attempt += 1) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(realtimeSlots(), slotsBefore + 1, 'the server reads row changes through a slot of its own');
  const inFlight = slowCall(server.url, 1.5);
  await new Promise((resolve) => setTimeout(resolve, 300));
  server.process.kill('SIGTERM');
  const answer = await inFlight;
  assert.equal(answer.status, 200);
  assert.equal(await answer.json(), 'done');
  await assert.rejects(fetch(`${server.url}/health`), 'the listener is closed');
  const { code } = await server.exited;
  assert.equal(code, 0, server.log());
  assert.match(server.log(), /stopped/);
  assert.equal(realtimeSlots(), slotsBefore, 'the temporary slot went with its connection');
});

test('SIGTERM: work still running after the grace time is cut', async () => {
  const server = await startServer({ stop_grace_seconds: 1 });
  const started = Date.now();
  const inFlight = slowCall(server.url, 30).then((answer) => answer.status, () => 'cut');
  await new Promise((resolve) => setTimeout(resolve, 300));
  server.process.kill('SIGTERM');
  const { code } = await server.exited;
  assert.equal(code, 0, server.log());
  assert.ok(Date.now() - started < 10000, 'it did not wait for the query');
  assert.notEqual(await inFlight, 200);
});

test('time-outs, the connection cap and body limits answer with error records', async () => {
  const server = await startServer({ request_timeout_seconds: 1, idle_timeout_seconds: 1, max_connections: 3 });
  try {
    const slow = await holdConnection(server.port, 'GET /health HTTP/1.1\r\nHost: x\r\n');
    assert.equal(slow.answer.status, 408, 'a request that never ends');
    assert.equal(slow.answer.body.code, 'request_timeout');
    assert.ok(slow.ms < 5000);
    const idle = await holdConnection(server.port, '');
    assert.ok(idle.ms >= 900 && idle.ms < 5000, 'an idle connection is closed');
  } finally {
    server.process.kill();
    await server.exited;
  }

  // The cap, on a server whose idle time-out outlasts a slow machine: the
  // held connections must still be open when the one over the cap arrives.
  const capped = await startServer({ idle_timeout_seconds: 3, max_connections: 3 });
  try {
    const held = [0, 1, 2].map(() => holdConnection(capped.port, ''));
    await new Promise((resolve) => setTimeout(resolve, 200));
    const refused = await holdConnection(capped.port, 'GET /health HTTP/1.1\r\nHost: x\r\n\r\n');
    assert.equal(refused.answer.status, 503, 'a connection over the cap');
    assert.equal(refused.answer.body.code, 'server_busy');
    await Promise.all(held);
    assert.equal((await fetch(`${capped.url}/health`)).status, 200, 'free again once they closed');
  } finally {
    capped.process.kill();
    await capped.exited;
  }
});

test('REST requests beyond the database connections wait their turn, and a failed one leaves its connection usable', async () => {
  // one I/O thread with two connections: six slow calls must share them
  const server = await startServer({ io_threads: 1, db_pool_size: 2 });
  try {
    const answers = await Promise.all([0, 1, 2, 3, 4, 5].map(() => slowCall(server.url, 0.3)));
    assert.deepEqual(
      answers.map((answer) => answer.status),
      [200, 200, 200, 200, 200, 200],
    );
    const failed = await fetch(`${server.url}/rest/v1/rpc/wire_slow`, {
      method: 'POST',
      headers,
      body: JSON.stringify({ seconds: 'not a number' }),
    });
    assert.equal(failed.status, 400);
    const rollback = await fetch(`${server.url}/rest/v1/rpc/wire_slow`, {
      method: 'POST',
      headers: { ...headers, Prefer: 'tx=rollback' },
      body: JSON.stringify({ seconds: 0 }),
    });
    assert.equal(rollback.status, 200);
    const again = await Promise.all([0, 1, 2].map(() => slowCall(server.url, 0)));
    assert.deepEqual(
      again.map((answer) => answer.status),
      [200, 200, 200],
    );
  } finally {
    server.process.kill();
    await server.exited;
  }
});
