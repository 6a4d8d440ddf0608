// Two instances of the server on one database, as a team runs them behind a
// load balancer: a session made on one works on the other, a row change made
// through either reaches subscribers of both, and a work lease claimed
// through both at once is held by one caller only.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { admin, anonKey, signedInClient, url } from './helpers.js';
import { collector, sleep, subscribe, uniqueChannel } from './realtime-helpers.js';
import { startServer } from './server-process.js';

const opened = [];
let second;
after(async () => {
  for (const supabase of opened.splice(0)) {
    supabase.realtime.disconnect();
    await supabase.removeAllChannels();
  }
  second?.process.kill();
});

// A client of `base` carrying `session` (made by the other server).
async function clientWithSession(base, session) {
  const supabase = createClient(base, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
  });
  opened.push(supabase);
  const { error } = await supabase.auth.setSession({ access_token: session.access_token, refresh_token: session.refresh_token });
  if (error) throw error;
  supabase.realtime.setAuth(session.access_token);
  return supabase;
}

test('two servers on one database: one session, shared row changes, a lease held once', async () => {
  second = await startServer();
  const signedIn = await signedInClient('team-servers');
  const owner = signedIn.session.user.id;
  const onFirst = await clientWithSession(url, signedIn.session);
  const onSecond = await clientWithSession(second.url, signedIn.session);

  // the session made on the first server is good on the second
  const { data: user, error } = await onSecond.auth.getUser();
  assert.equal(error, null);
  assert.equal(user.user.id, owner);

  // a change written through either server reaches subscribers of both
  const heard = { first: collector(), second: collector() };
  for (const [name, supabase] of [['first', onFirst], ['second', onSecond]]) {
    await subscribe(supabase.channel(uniqueChannel('team'))
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${owner}` },
        (message) => heard[name].push(message.new.body)));
  }
  const service = admin();
  const serviceOnSecond = createClient(second.url, process.env.PLINTHWICK_SERVICE_KEY, {
    auth: { persistSession: false }, realtime: { transport: ws },
  });
  assert.equal((await service.from('wire_feed').insert({ owner_id: owner, body: 'through the first' })).error, null);
  assert.equal((await serviceOnSecond.from('wire_feed').insert({ owner_id: owner, body: 'through the second' })).error, null);
  for (const name of ['first', 'second']) {
    assert.deepEqual([...(await heard[name].until(2))].sort(), ['through the first', 'through the second'], name);
  }

  // the execution lease of one task, claimed through both servers at once, round after round
  const account = await onFirst.rpc('create_account', { p_name: 'Two servers' });
  assert.equal(account.error, null);
  const project = await onFirst.rpc('create_project', {
    project_name: 'Leases', project_description: null, p_expected_account_id: account.data.id, p_git_enabled: false,
  });
  assert.equal(project.error, null);
  const task = await onFirst.rpc('create_task_atomic', {
    p_account_id: account.data.id, p_project_id: project.data, p_task_id: null, p_task_data: { name: 'Once' },
  });
  assert.equal(task.error, null);
  const taskId = task.data.id;
  for (let round = 0; round < 10; round += 1) {
    const claims = await Promise.all([onFirst, onSecond, onFirst, onSecond].map(
      (supabase) => supabase.rpc('office_claim_manual_task_execution', { p_task_id: taskId })));
    const holders = claims.filter(({ error: refused }) => !refused);
    assert.equal(holders.length, 1, `round ${round}: ${JSON.stringify(claims.map(({ error: e }) => e?.code ?? 'held'))}`);
    for (const { error: refused } of claims.filter(({ error: e }) => e)) assert.equal(refused.code, 'AG008');
    const finished = await onSecond.rpc('office_finish_task_execution', {
      p_task_id: taskId, p_token: holders[0].data, p_success: true, p_error: null, p_before_dispatch: true,
    });
    assert.equal(finished.data, true);
  }
});

// Waits until the channel's presence state has (or, with `present` false,
// no longer has) the key.
async function presenceOf(channel, key, { present = true, ms = 5000 } = {}) {
  for (let waited = 0; waited < ms; waited += 50) {
    const state = channel.presenceState();
    if (Boolean(state[key]) === present) return state[key];
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`presence ${key} still ${present ? 'missing' : 'there'} after ${ms} ms: ${JSON.stringify(channel.presenceState())}`);
}

test('two servers on one database: broadcast and presence reach the clients of both', async () => {
  second?.process.kill();
  await second?.exited;
  const signedIn = await signedInClient('team-presence');
  const topic = uniqueChannel('team-room');
  const channelOn = (supabase, key, heard) => subscribe(supabase
    .channel(topic, { config: { presence: { key }, broadcast: { ack: true } } })
    .on('broadcast', { event: 'said' }, (message) => heard.push(message))
    .on('presence', { event: 'sync' }, () => {}));

  // a presence made before the second server started is known to its clients
  const onFirst = await clientWithSession(url, signedIn.session);
  const heardOnFirst = collector();
  const first = await channelOn(onFirst, 'on-first', heardOnFirst);
  assert.equal(await first.track({ where: 'first' }), 'ok');
  second = await startServer();
  const onSecond = await clientWithSession(second.url, signedIn.session);
  const heardOnSecond = collector();
  const other = await channelOn(onSecond, 'on-second', heardOnSecond);
  assert.equal((await presenceOf(other, 'on-first'))[0].where, 'first');
  assert.equal(await other.track({ where: 'second' }), 'ok');
  assert.equal((await presenceOf(first, 'on-second'))[0].where, 'second');

  // broadcasts both ways, stamped with the sender by the server it reached, bytes too
  assert.equal(await other.send({ type: 'broadcast', event: 'said', payload: { text: 'from the second' } }), 'ok');
  assert.equal(await first.send({ type: 'broadcast', event: 'said', payload: { text: 'from the first' } }), 'ok');
  const [toFirst] = await heardOnFirst.until(1);
  assert.equal(toFirst.payload.text, 'from the second');
  assert.equal(toFirst.meta.user_id, signedIn.session.user.id);
  assert.equal((await heardOnSecond.until(1))[0].payload.text, 'from the first');
  assert.equal(await other.send({ type: 'broadcast', event: 'said', payload: new Uint8Array([7, 8, 9]).buffer }), 'ok');
  assert.deepEqual([...new Uint8Array((await heardOnFirst.until(2))[1].payload)], [7, 8, 9]);
  assert.equal(heardOnSecond.items.length, 1, 'a sender without self hears no echo from the other server');

  // an untrack, then a server killed outright: its presences leave the other's clients
  assert.equal(await other.untrack(), 'ok');
  await presenceOf(first, 'on-second', { present: false });
  assert.equal(await other.track({ where: 'second again' }), 'ok');
  assert.equal((await presenceOf(first, 'on-second'))[0].where, 'second again');
  second.process.kill('SIGKILL');
  await second.exited;
  await presenceOf(first, 'on-second', { present: false, ms: 20000 });
  assert.equal(first.presenceState()['on-first'][0].where, 'first');
});

// Sends on `channel` until `heard` has a message (a broadcast sent while a
// server's change stream is cut is lost, as one to a socket that dropped).
async function sendUntilHeard(channel, heard, payload, ms = 20000) {
  for (let waited = 0; heard.items.length === 0; waited += 500) {
    if (waited > ms) throw new Error(`no broadcast heard after ${ms} ms`);
    await channel.send({ type: 'broadcast', event: 'said', payload });
    await sleep(500);
  }
  return heard.items[0];
}

test('two servers across a PostgreSQL restart: presences are told afresh, broadcasts flow again', async () => {
  second?.process.kill();
  await second?.exited;
  second = await startServer();
  const signedIn = await signedInClient('team-restart');
  const topic = uniqueChannel('team-restart');
  const joinRoom = async (base, key) => {
    const heard = collector();
    const channel = await subscribe((await clientWithSession(base, signedIn.session))
      .channel(topic, { config: { presence: { key }, broadcast: { ack: true } } })
      .on('broadcast', { event: 'said' }, (message) => heard.push(message))
      .on('presence', { event: 'sync' }, () => {}));
    return { channel, heard };
  };
  const first = await joinRoom(url, 'on-first');
  const other = await joinRoom(second.url, 'on-second');
  await first.channel.track({ at: 'before' });
  await other.channel.track({ at: 'before' });
  await presenceOf(first.channel, 'on-second');
  await presenceOf(other.channel, 'on-first');

  const pgdata = join(process.env.PLINTHWICK_BACKEND_DIR, 'pgdata');
  const restart = ['-D', pgdata, '-m', 'fast', '-w', '-t', '30', 'restart', '-l', join(process.env.PLINTHWICK_BACKEND_DIR, 'postgres.log')];
  if (process.getuid() === 0) execFileSync('runuser', ['-u', 'postgres', '--', '/usr/lib/postgresql/15/bin/pg_ctl', ...restart]);
  else execFileSync('/usr/lib/postgresql/15/bin/pg_ctl', restart);
  // a presence changed right after the restart reaches the other server's
  // clients, told afresh once both change streams are back
  assert.equal(await first.channel.track({ at: 'after' }), 'ok');
  for (let waited = 0; (other.channel.presenceState()['on-first']?.[0]?.at) !== 'after'; waited += 100) {
    if (waited > 20000) throw new Error(`the new presence never arrived: ${JSON.stringify(other.channel.presenceState())}`);
    await sleep(100);
  }
  assert.equal((await sendUntilHeard(other.channel, first.heard, { text: 'after the restart' })).payload.text, 'after the restart');
  assert.equal((await sendUntilHeard(first.channel, other.heard, { text: 'and back' })).payload.text, 'and back');
  assert.equal(first.channel.presenceState()['on-second'][0].at, 'before', 'nothing lost the other presence meanwhile');
});
