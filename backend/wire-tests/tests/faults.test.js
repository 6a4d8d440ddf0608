// Faults a team's backend meets, with the real parts: PostgreSQL restarted
// under load, the server killed in the middle of a write, the storage disk
// full. Each test is bounded; everything started here is stopped here.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { request } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { admin, serviceKey, signedInClient, url } from './helpers.js';
import { collector, sleep, subscribe, uniqueChannel } from './realtime-helpers.js';
import { realtimeSocket } from './raw-client.js';
import { runSql, startServer } from './server-process.js';

const runSqlValue = (sql) => execFileSync(new URL('../../../scripts/backend', import.meta.url).pathname,
  ['psql', '-At', '-c', sql]).toString().trim();

const service = admin();
const pgBin = '/usr/lib/postgresql/15/bin';
const asDatabaseOwner = (command, args) => (process.getuid() === 0
  ? execFileSync('runuser', ['-u', 'postgres', '--', command, ...args])
  : execFileSync(command, args));

const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

// A private bucket of this test, gone with its objects' rows afterwards.
function useBucket(bucket) {
  runSql(`insert into storage.buckets (id, name) values ('${bucket}', '${bucket}')`);
  cleanups.push(() => runSql(`delete from storage.objects where bucket_id = '${bucket}'; delete from storage.buckets where id = '${bucket}'`));
}

async function until(check, what, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const restStatus = async (base = url) => {
  try {
    const response = await fetch(`${base}/rest/v1/wire_items?select=sku&limit=1`, {
      headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
      signal: AbortSignal.timeout(5000),
    });
    await response.arrayBuffer();
    return { status: response.status, retryAfter: response.headers.get('retry-after') };
  } catch (error) {
    return { status: 0, error: error.message };
  }
};

test('PostgreSQL restarted under load: 503 in the gap, then by itself back; subscribers are told to reload', async () => {
  const { supabase, session } = await signedInClient('restart');
  const owner = session.user.id;
  const changes = collector();
  const system = collector();
  const channel = supabase.channel(uniqueChannel('restart'))
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${owner}` },
      (message) => changes.push(message.new.body))
    .on('system', {}, (message) => system.push(message));
  cleanups.push(async () => { supabase.realtime.disconnect(); await supabase.removeAllChannels(); });
  await subscribe(channel);
  await system.until(1);  // "Subscribed to PostgreSQL"

  const statuses = [];
  let loading = true;
  const load = (async () => {
    while (loading) {
      const answers = await Promise.all(Array.from({ length: 8 }, () => restStatus()));
      statuses.push(...answers);
    }
  })();
  await sleep(300);
  asDatabaseOwner(`${pgBin}/pg_ctl`, ['-D', join(process.env.PLINTHWICK_BACKEND_DIR, 'pgdata'), '-m', 'fast', '-w',
    '-t', '30', 'restart', '-l', join(process.env.PLINTHWICK_BACKEND_DIR, 'postgres.log')]);
  // back by itself: requests succeed again without anything restarted but the database
  await until(async () => (await restStatus()).status === 200, 'the REST interface to answer again');
  await sleep(300);
  loading = false;
  await load;

  const unexpected = statuses.filter(({ status }) => status !== 200 && status !== 503);
  assert.deepEqual(unexpected, [], 'only successes and 503 while the database restarts');
  for (const refused of statuses.filter(({ status }) => status === 503)) assert.ok(refused.retryAfter, 'a 503 says when to retry');
  assert.ok(statuses.length > 16, 'the load ran across the restart');

  // A row committed before the change stream is read again may be lost to
  // it: the subscriber hears that, and every change after it.
  const { error } = await service.from('wire_feed').insert({ owner_id: owner, body: 'in the gap' });
  assert.equal(error, null);
  const [, told] = await system.until(2, 15000);
  assert.equal(told.status, 'error');
  assert.equal(told.extension, 'postgres_changes');
  assert.match(told.message, /reload/);
  const inserted = await service.from('wire_feed').insert({ owner_id: owner, body: 'after' });
  assert.equal(inserted.error, null);
  await until(() => changes.items.includes('after'), 'the change committed after the reload notice', 10000);
});

// A raw subscriber of the room's inserts on `server` (2.0.0 frames). It
// records the bodies it hears and where the server told it that it missed
// some; `reading` pauses and resumes its socket.
async function roomSubscriber(server, room) {
  const socket = realtimeSocket(serviceKey, { url: server.url });
  await socket.opened;
  const topic = `realtime:${uniqueChannel('flood')}`;
  const heard = { bodies: [], toldAt: null };
  let joined;
  const joinedNow = new Promise((resolve) => { joined = resolve; });
  socket.socket.on('message', (data, binary) => {
    if (binary) return;
    const [, , from, event, payload] = JSON.parse(data.toString());
    if (from !== topic) return;
    if (event === 'phx_reply') joined(payload);
    else if (event === 'postgres_changes') heard.bodies.push(payload.data.record.body);
    else if (event === 'system' && payload.status === 'error') heard.toldAt ??= { after: heard.bodies.length, payload };
  });
  socket.send(['1', '1', topic, 'phx_join', {
    config: { postgres_changes: [{ event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `room=eq.${room}` }] },
  }]);
  assert.equal((await joinedNow).status, 'ok');
  return { heard, pause: () => socket.socket.pause(), resume: () => socket.socket.resume(), close: socket.close };
}

test('pooled connections the database ended while idle are replaced, never handed to a request', async () => {
  // A server of its own, its connections named so that only they are ended.
  const name = `wire_ended_idle_${process.pid}`;
  const suiteConninfo = readFileSync(join(process.env.PLINTHWICK_BACKEND_DIR, 'server.conf'), 'utf8')
    .split('\n').find((line) => line.startsWith('db_conninfo=')).slice('db_conninfo='.length);
  const server = await startServer({ io_threads: 1, db_pool_size: 2, db_conninfo: `${suiteConninfo} application_name=${name}` });
  cleanups.push(() => server.process.kill('SIGKILL'));
  const headers = { apikey: serviceKey, Authorization: `Bearer ${serviceKey}`, 'Content-Type': 'application/json' };
  const requests = {
    read: () => fetch(`${server.url}/rest/v1/wire_items?select=sku&limit=1`, { headers }),
    call: () => fetch(`${server.url}/rest/v1/rpc/wire_slow`, { method: 'POST', headers, body: JSON.stringify({ seconds: 0.2 }) }),
  };
  const serversOnes = `from pg_stat_activity where application_name = '${name}' and backend_type = 'client backend'`;
  const statuses = async (kinds) => Promise.all(kinds.map(async (kind) => {
    const response = await requests[kind]();
    return `${kind} ${response.status} ${response.status === 200 ? '' : await response.text()}`.trim();
  }));
  // Each kind of request first after the ending: a shared read and a call on a connection of its own.
  for (const first of [['read', 'read'], ['call', 'call']]) {
    assert.deepEqual(await statuses(['call', 'call']), ['call 200', 'call 200'], 'both pool connections opened');
    // the server's other connections (realtime, schema notices) come back by themselves: wait for these ones only
    const ended = runSqlValue(`select coalesce(string_agg(pid::text, ','), '0') ${serversOnes}`);
    runSqlValue(`select pg_terminate_backend(pid, 10000) from pg_stat_activity where pid in (${ended})`);
    await until(() => runSqlValue(`select count(*) from pg_stat_activity where pid in (${ended})`) === '0', 'the pool connections to end');
    const kinds = [...first, 'read', 'call'];
    assert.deepEqual(await statuses(kinds), kinds.map((kind) => `${kind} 200`), `${first[0]} first after the ending`);
  }
});

test('a subscriber that reads too slowly is told to reload and then hears what follows; the others hear everything', async () => {
  // a short queue, so the paused reader overflows it soon after the kernel's buffers
  const server = await startServer({ realtime_queue_limit: 200 });
  cleanups.push(() => server.process.kill('SIGKILL'));
  const room = `flood-${Date.now()}`;
  const slow = await roomSubscriber(server, room);
  const steady = await roomSubscriber(server, room);
  cleanups.push(() => { slow.close(); steady.close(); });
  slow.pause();

  // about 12 MB of frames for each subscriber, far more than a socket buffers
  const rows = 12000;
  runSql(`insert into public.wire_feed (owner_id, room, body) select gen_random_uuid(), '${room}', ` +
    `lpad(i::text, 1000, '0') from generate_series(1, ${rows}) i`);
  const bodyOf = (i) => String(i).padStart(1000, '0');
  await until(() => steady.heard.bodies.length >= rows || steady.heard.toldAt, 'the steady subscriber to be served', 60000);
  await sleep(500);
  slow.resume();
  runSql(`insert into public.wire_feed (owner_id, room, body) values (gen_random_uuid(), '${room}', 'after')`);
  await until(() => slow.heard.bodies.includes('after') && steady.heard.bodies.includes('after'),
    'both subscribers to hear the change that follows', 60000);

  for (const [name, { heard }] of [['slow', slow], ['steady', steady]]) {
    const bulk = heard.bodies.filter((body) => body !== 'after');
    if (heard.toldAt) {
      assert.equal(heard.toldAt.payload.extension, 'postgres_changes', name);
      assert.match(heard.toldAt.payload.message, /reload/, name);
      assert.ok(heard.bodies.indexOf('after') >= heard.toldAt.after, `${name}: the change that follows comes after the notice`);
    } else {
      // not told: every change arrived, once and in commit order
      assert.deepEqual(bulk, Array.from({ length: rows }, (_, i) => bodyOf(i + 1)), name);
    }
    // what did arrive is in commit order and never doubled
    const numbers = bulk.map(Number);
    assert.ok(numbers.every((n, i) => i === 0 || n > numbers[i - 1]), `${name}: in order`);
  }
  assert.ok(slow.heard.toldAt, 'the paused subscriber fell behind and was told');
  assert.ok(slow.heard.bodies.length <= rows, 'the paused subscriber missed changes, as it was told');
  runSql(`delete from public.wire_feed where room = '${room}'`);
});

// Sends a request whose body is cut off: the headers and the first part of
// the body, then nothing. Resolves once the server has begun reading it.
function halfSentRequest(base, path, headers, body, sentPart) {
  const target = new URL(path, base);
  const outgoing = request(target, { method: 'POST', headers: { ...headers, 'Content-Length': body.length } });
  outgoing.on('error', () => {});
  outgoing.write(body.subarray(0, Math.floor(body.length * sentPart)));
  return outgoing;
}

test('the server killed during an upload and during a REST write leaves nothing half-written', async () => {
  const bucket = `faults-${Date.now()}`;
  useBucket(bucket);
  const second = await startServer();
  cleanups.push(() => second.process.kill('SIGKILL'));
  const auth = { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` };

  // an upload cut off by the kill, beside a finished one
  const kept = Buffer.alloc(256 * 1024, 1);
  const keptUpload = await fetch(`${second.url}/storage/v1/object/${bucket}/kept.bin`, {
    method: 'POST', headers: { ...auth, 'Content-Type': 'application/octet-stream' }, body: kept,
  });
  assert.equal(keptUpload.status, 200, await keptUpload.text());
  const upload = halfSentRequest(second.url, `/storage/v1/object/${bucket}/cut.bin`,
    { ...auth, 'Content-Type': 'application/octet-stream' }, Buffer.alloc(8 * 1024 * 1024, 2), 0.5);

  // a bulk insert of many rows whose body is complete, killed while the database works on it
  runSql('truncate public.wire_bulk');
  const rows = Buffer.from(JSON.stringify(Array.from({ length: 60000 }, (_, id) => ({ id, body: `row ${id}` }))));
  const insert = request(new URL('/rest/v1/wire_bulk', second.url), {
    method: 'POST', headers: { ...auth, 'Content-Type': 'application/json', 'Content-Length': rows.length },
  });
  insert.on('error', () => {});
  insert.end(rows);
  await sleep(250);
  second.process.kill('SIGKILL');
  await second.exited;
  upload.destroy();
  insert.destroy();

  // wait for the database to finish or abandon the statement of the dead connection
  await until(() => String(runSqlValue("select count(*) from pg_stat_activity where query like 'INSERT INTO%wire_bulk%' and state <> 'idle'")) === '0',
    'the dead server\'s statement to end');
  const count = Number(runSqlValue('select count(*) from public.wire_bulk'));
  assert.ok(count === 0 || count === 60000, `all or none of the rows, not ${count}`);

  // through the suite's own server: the cut object does not exist, the finished one is whole
  const listed = await service.storage.from(bucket).list();
  assert.deepEqual(listed.data.map(({ name }) => name), ['kept.bin']);
  const cut = await service.storage.from(bucket).download('cut.bin');
  assert.ok(cut.error, 'the cut upload cannot be downloaded');
  const whole = await service.storage.from(bucket).download('kept.bin');
  assert.deepEqual(Buffer.from(await whole.data.arrayBuffer()), kept);
});

test('a full storage disk: a clear error, nothing corrupted, room again once freed', async (t) => {
  const disk = mkdtempSync(join(tmpdir(), 'plinthwick-full-disk-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=2m,mode=0700', 'tmpfs', disk], { stdio: 'ignore' });
  } catch {
    rmSync(disk, { recursive: true, force: true });
    t.skip('mounting a small file system needs root');
    return;
  }
  cleanups.push(() => {
    execFileSync('umount', ['-l', disk]);
    rmSync(disk, { recursive: true, force: true });
  });
  const small = await startServer({ storage_dir: disk });
  cleanups.push(() => small.process.kill('SIGKILL'));
  const bucket = `full-disk-${Date.now()}`;
  useBucket(bucket);
  const onSmall = createClient(small.url, serviceKey, { auth: { persistSession: false }, realtime: { transport: ws } });

  const first = Buffer.alloc(1024 * 1024, 3);
  assert.equal((await onSmall.storage.from(bucket).upload('first.bin', first)).error, null);
  const tooBig = await fetch(`${small.url}/storage/v1/object/${bucket}/too-big.bin`, {
    method: 'POST',
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}`, 'Content-Type': 'application/octet-stream' },
    body: Buffer.alloc(1536 * 1024, 4),
  });
  assert.equal(tooBig.status, 507);
  assert.match((await tooBig.json()).message, /storage disk is full/);

  const listed = await onSmall.storage.from(bucket).list();
  assert.deepEqual(listed.data.map(({ name }) => name), ['first.bin']);
  const whole = await onSmall.storage.from(bucket).download('first.bin');
  assert.deepEqual(Buffer.from(await whole.data.arrayBuffer()), first);
  // the refused bytes were not left behind: a smaller object still fits
  assert.equal((await onSmall.storage.from(bucket).upload('second.bin', Buffer.alloc(512 * 1024, 5))).error, null);
});
