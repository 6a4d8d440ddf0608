import { test, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { signedInClient, anonKey, serviceKey, uniqueEmail, admin, client } from './helpers.js';
import { subscribe, collector, uniqueChannel, sleep } from './realtime-helpers.js';
import { realtimeSlots, runSql, startServer } from './server-process.js';

let second;

// Every client a test opens is closed after it, passed or failed: a socket
// left open, or one reconnecting to a stopped server, keeps the test process
// alive and holds the whole runner.
const opened = [];
const track = (supabase) => {
  opened.push(supabase);
  return supabase;
};
// Slots are made and dropped by each server's listener thread, a moment
// after the event that calls for it: wait for the count rather than race it.
async function slotsAfterSettling(expected) {
  for (let waited = 0; realtimeSlots() !== expected && waited < 5000; waited += 100) await sleep(100);
  return realtimeSlots();
}

async function closeClients() {
  for (const supabase of opened.splice(0)) {
    supabase.realtime.disconnect();
    await supabase.removeAllChannels();
  }
}
afterEach(closeClients);
after(async () => {
  await closeClients();
  second?.process.kill();
});

// A second server process against the same database, with a low sign-in
// rate limit of its own.
async function startSecondServer() {
  second?.process.kill();
  second = await startServer({ token_rate_limit_per_5min: 3 });
  return second.url;
}

test('two servers share one database: tokens work on both, rate limits are shared', async () => {
  const secondUrl = await startSecondServer();
  const other = (key = anonKey) => track(createClient(secondUrl, key, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
  }));

  const { session } = await signedInClient('scaleout');
  const { data, error } = await other().auth.getUser(session.access_token);
  assert.equal(error, null);
  assert.equal(data.user.id, session.user.id);
  const signedIn = track(createClient(secondUrl, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    global: { headers: { Authorization: `Bearer ${session.access_token}` } },
    realtime: { transport: ws },
  }));
  const written = await signedIn.from('wire_notes').insert({ body: 'via the second server' }).select('owner_id').single();
  assert.equal(written.data.owner_id, session.user.id);

  const email = uniqueEmail('limited');
  await admin().auth.admin.createUser({ email, password: 'long-enough-pass', email_confirm: true });
  const results = [];
  for (let i = 0; i < 5; i += 1) results.push(await other().auth.signInWithPassword({ email, password: 'wrong' }));
  const last = results.at(-1).error;
  assert.equal(last.status, 429);
  assert.equal(last.code, 'over_request_rate_limit');
});

test('each server decodes row changes with a slot of its own, dropped when it stops', async () => {
  const { session } = await signedInClient('scaleout-rt');
  const secondUrl = await startSecondServer();
  const onSecond = track(createClient(secondUrl, anonKey, { auth: { persistSession: false }, realtime: { transport: ws } }));
  await onSecond.realtime.setAuth(session.access_token);
  const onFirst = track(client());
  await onFirst.realtime.setAuth(session.access_token);
  const filter = { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${session.user.id}` };
  const viaFirst = collector();
  const viaSecond = collector();
  await subscribe(onFirst.channel(uniqueChannel('feed')).on('postgres_changes', filter, viaFirst.push));
  await subscribe(onSecond.channel(uniqueChannel('feed')).on('postgres_changes', filter, viaSecond.push));
  assert.equal(await slotsAfterSettling(2), 2, 'each server holds a slot');
  await admin().from('wire_feed').insert({ owner_id: session.user.id, body: 'seen by both servers' });
  assert.equal((await viaFirst.until(1))[0].new.body, 'seen by both servers');
  assert.equal((await viaSecond.until(1))[0].new.body, 'seen by both servers');
  await sleep(200);
  assert.equal(viaFirst.items.length + viaSecond.items.length, 2, 'each subscriber gets the change once');
  await closeClients();
  second.process.kill();
  await second.exited;
  assert.equal(await slotsAfterSettling(1), 1, 'the stopped server left no slot behind');
});

// The change stream reads a large transaction change by change: its rows
// must not be kept in the server until its commit arrives (they used to
// be, and the memory stayed the server's until it exited).
test('a large transaction read from the change stream leaves the server\'s memory as it was', async () => {
  const secondUrl = await startSecondServer();
  const residentMb = () => Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${second.process.pid}/status`, 'utf8'))[1]) / 1024;
  const owner = randomUUID();
  const feed = collector();
  const watcher = track(createClient(secondUrl, serviceKey, { auth: { persistSession: false }, realtime: { transport: ws } }));
  await subscribe(
    watcher
      .channel(uniqueChannel('bulk'))
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${owner}` }, feed.push),
  );
  const before = residentMb();
  // 100,000 rows of an unpublished table, then one row that is heard: its
  // change comes after all of them
  runSql(`begin; insert into public.wire_bulk select i, 'row ' || i from generate_series(1, 100000) i;
    insert into public.wire_feed (owner_id, body) values ('${owner}', 'after the bulk'); commit;`);
  const [heard] = await feed.until(1, 30000);
  assert.equal(heard.new.body, 'after the bulk');
  assert.ok(residentMb() - before < 32, `resident memory grew from ${before} to ${residentMb()} MB`);
});
