import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anonKey, serviceKey, url } from './helpers.js';
import { rawRequest, httpBytes, realtimeSocket, broadcastFrame } from './raw-client.js';

const keyHeaders = (key = anonKey) => ({ apikey: key, Authorization: `Bearer ${key}` });
const json = { 'Content-Type': 'application/json' };

// Each request a careless or hostile client could send. Every one must be
// answered with an error record of its own, and the server must go on
// answering everyone else.
const requests = [
  // bytes that are not UTF-8
  ['path byte 0xFF', 'GET', '/%FF'],
  ['REST table name 0xFF', 'GET', '/rest/v1/%FF', { headers: keyHeaders() }],
  ['REST header 0xFF', 'GET', '/rest/v1/wire_items', { headers: { ...keyHeaders(), 'X-Client-Info': '\xff\xfe' }, ok: true }],
  ['REST Prefer 0xFF', 'GET', '/rest/v1/wire_items', { headers: { ...keyHeaders(), Prefer: 'count=\xff' }, ok: true }],
  ['REST filter value 0xFF', 'GET', '/rest/v1/wire_books?select=id&title=eq.%FF', { headers: keyHeaders() }],
  ['REST select name 0xFF', 'GET', '/rest/v1/wire_books?select=%FF', { headers: keyHeaders() }],
  ['REST body 0xFF', 'POST', '/rest/v1/wire_items', { headers: { ...keyHeaders(), ...json }, body: '{"sku":"\xff"}' }],
  ['auth body 0xFF', 'POST', '/auth/v1/signup', { headers: { ...keyHeaders(), ...json }, body: '{"email":"\xff@x.y"}' }],
  ['storage name 0xFF', 'GET', '/storage/v1/object/authenticated/user-avatars/%FF', { headers: keyHeaders() }],
  ['functions name 0xFF', 'POST', '/functions/v1/%FF', { headers: keyHeaders() }],
  // numbers out of range
  ['JSON path index beyond a long', 'GET', '/rest/v1/wire_books?select=id-%3E99999999999999999999', { headers: keyHeaders() }],
  ['JSON path index beyond an int', 'GET', '/rest/v1/wire_books?select=meta-%3E3000000000', { headers: keyHeaders() }],
  ['limit beyond a long', 'GET', '/rest/v1/wire_books?limit=99999999999999999999', { headers: keyHeaders() }],
  ['Range beyond a long', 'GET', '/rest/v1/wire_books', { headers: { ...keyHeaders(), Range: '99999999999999999999-1' }, ok: true }],
  ['rpc argument beyond an int', 'GET', '/rest/v1/rpc/wire_add_numbers?a=99999999999', { headers: keyHeaders() }],
  ['storage list limit beyond a long', 'POST', '/storage/v1/object/list/user-avatars',
    { headers: { ...keyHeaders(), ...json }, body: '{"prefix":"","limit":1e300,"offset":-1e300}', ok: true }],
  ['signed URL lifetime beyond a long', 'POST', '/storage/v1/object/sign/user-avatars/x/avatar.png',
    { headers: { ...keyHeaders(), ...json }, body: '{"expiresIn":1e300}' }],
  // JSON of the wrong types
  ...[
    ['sign-up', '/auth/v1/signup', '{"email":1,"password":"long-enough"}'],
    ['sign-up password', '/auth/v1/signup', '{"email":"a@b.cd","password":[1]}'],
    ['sign-in', '/auth/v1/token?grant_type=password', '{"email":1,"password":"x"}'],
    ['refresh', '/auth/v1/token?grant_type=refresh_token', '{"refresh_token":1}'],
    ['recovery', '/auth/v1/recover', '{"email":1}'],
    ['resend', '/auth/v1/resend', '{"email":1,"type":"signup"}'],
    ['resend type', '/auth/v1/resend', '{"email":"a@b.cd","type":{}}'],
    ['verify', '/auth/v1/verify', '{"type":1,"token_hash":2}'],
    ['invite', '/auth/v1/invite', '{"email":1}', serviceKey],
    ['admin create', '/auth/v1/admin/users', '{"email":1}', serviceKey],
    ['admin create confirm', '/auth/v1/admin/users', '{"email":"t@b.cd","email_confirm":"yes"}', serviceKey],
    ['body not an object', '/auth/v1/signup', '[1,2]'],
  ].map(([name, target, body, key]) => [`auth ${name}: wrong JSON type`, 'POST', target,
    { headers: { ...keyHeaders(key), ...json }, body }]),
  ['user update with a wrong type', 'PUT', '/auth/v1/user', { headers: { ...keyHeaders(), ...json }, body: '{"email":1}' }],
  ['admin update with a wrong type', 'PUT', '/auth/v1/admin/users/00000000-0000-0000-0000-000000000000',
    { headers: { ...keyHeaders(serviceKey), ...json }, body: '{"ban_duration":1}' }],
  ['storage list with wrong types', 'POST', '/storage/v1/object/list/user-avatars',
    { headers: { ...keyHeaders(), ...json }, body: '{"prefix":1,"limit":"x"}' }],
  ['broadcast with wrong types', 'POST', '/realtime/v1/api/broadcast',
    { headers: { ...keyHeaders(), ...json }, body: '{"messages":[{"topic":"t","event":1}]}' }],
  ['rpc body not an object', 'POST', '/rest/v1/rpc/wire_add_numbers', { headers: { ...keyHeaders(), ...json }, body: '[1]' }],
  // sizes
  ['auth body over its limit', 'POST', '/auth/v1/signup', { headers: { ...keyHeaders(), ...json }, body: `{"email":"${'a'.repeat(300 * 1024)}"}` }],
  ['body where no module takes one', 'POST', '/health', { body: 'x'.repeat(10) }],
  ['headers over their limit', 'GET', '/rest/v1/wire_items', { headers: { ...keyHeaders(), 'X-Padding': 'p'.repeat(40 * 1024) } }],
  // nesting as deep as the header limit allows
  ['embeds nested thousands deep', 'GET', `/rest/v1/wire_books?select=${'a('.repeat(12000)}id${')'.repeat(12000)}`, { headers: keyHeaders() }],
  ['logic tree nested thousands deep', 'GET', `/rest/v1/wire_books?or=(${'and('.repeat(6000)}id.eq.1${')'.repeat(6001)}`, { headers: keyHeaders() }],
  ['JSON body nested thousands deep', 'POST', '/rest/v1/wire_items', { headers: { ...keyHeaders(), ...json }, body: `${'['.repeat(100000)}${']'.repeat(100000)}` }],
  // malformed HTTP
  ['bad chunked body', 'POST', '/rest/v1/wire_items', { raw: 'POST /rest/v1/wire_items HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n' }],
  ['not HTTP at all', '', '', { raw: '\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n' }],
];

async function serverAnswers() {
  const health = await fetch(`${url}/health`);
  assert.equal(health.status, 200);
  const rest = await fetch(`${url}/rest/v1/wire_authors?select=id&id=eq.1`, { headers: keyHeaders() });
  assert.deepEqual(await rest.json(), [{ id: 1 }]);
}

function assertErrorRecord(name, answer) {
  assert.ok(answer.status >= 400 && answer.status < 600, `${name}: status ${answer.status} ${answer.raw?.slice(0, 200)}`);
  if (answer.status === 400 && typeof answer.body === 'string') return;  // the HTTP layer's own refusal of broken framing
  assert.equal(typeof answer.body, 'object', `${name}: ${answer.raw?.slice(0, 300)}`);
  const fields = ['code', 'error', 'message', 'msg'].filter((field) => answer.body?.[field] !== undefined);
  assert.ok(fields.length > 0, `${name}: ${JSON.stringify(answer.body)}`);
}

test('hostile requests: each is answered with an error record and the server keeps answering', async () => {
  for (const [name, method, target, options = {}] of requests) {
    const bytes = options.raw !== undefined ? Buffer.from(options.raw, 'latin1') : httpBytes(method, target, options);
    const answer = await rawRequest(bytes);
    if (options.ok) {
      assert.ok(answer.status > 0 && answer.status < 600, `${name}: ${answer.raw?.slice(0, 200)}`);
    } else {
      assertErrorRecord(name, answer);
    }
    await serverAnswers();
  }
});

test('hostile realtime frames: the socket answers with an error and goes on serving', async () => {
  const frames = [
    ['binary topic not UTF-8', broadcastFrame({ topic: Buffer.from([0x72, 0xff, 0xfe]) })],
    ['binary event not UTF-8', broadcastFrame({ topic: 'realtime:t', event: Buffer.from([0xc3]) })],
    ['binary frame truncated', broadcastFrame({ topic: 'realtime:t' }).subarray(0, 9)],
    ['binary frame of an unknown kind', Buffer.from([9, 0, 0, 0, 0, 0, 0])],
    ['text frame not JSON', '{"topic":'],
    ['text frame of the wrong shape', '{"a":1}'],
    ['join with a config of the wrong type', JSON.stringify(['1', '1', 'realtime:x', 'phx_join', { config: { broadcast: { self: 'yes' } } }])],
    ['join with a filter of the wrong type', JSON.stringify(['1', '1', 'realtime:y', 'phx_join',
      { config: { postgres_changes: [{ event: '*', schema: 'public', table: 'wire_feed', filter: 7 }] } }])],
  ];
  const socket = realtimeSocket(anonKey);
  await socket.opened;
  let heartbeat = 100;
  for (const [name, frame] of frames) {
    socket.send(frame);
    const answer = await socket.next();
    assert.equal(answer[3], 'phx_reply', name);
    assert.equal(answer[4].status, 'error', `${name}: ${JSON.stringify(answer)}`);
    heartbeat += 1;
    socket.send(JSON.stringify([null, String(heartbeat), 'phoenix', 'heartbeat', {}]));
    const beat = await socket.next();
    assert.deepEqual([beat[1], beat[4].status], [String(heartbeat), 'ok'], name);
  }
  socket.close();
  await serverAnswers();
});

test('oversized realtime frames end that socket only', async () => {
  for (const [name, frame] of [
    ['text frame beyond the message limit', 'x'.repeat(2 * 1024 * 1024)],
    ['text frame not UTF-8', Buffer.from([0x5b, 0xff, 0x5d])],
  ]) {
    const socket = realtimeSocket(anonKey);
    await socket.opened;
    socket.socket.send(frame, { binary: false });
    const answer = await socket.next();
    assert.ok(answer.closed >= 1002 && answer.closed <= 1009, `${name}: ${JSON.stringify(answer)}`);
  }
  await serverAnswers();
});
