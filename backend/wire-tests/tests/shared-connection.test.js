import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { signedInClient, anonKey, b64url, jwtSecret } from './helpers.js';
import { startServer } from './server-process.js';

// A server with one I/O thread and one database connection for REST: every
// request below runs on the same PostgreSQL session, one caller after the
// other, so whatever a caller leaves on the session is what the next one
// would see.
let server;
before(async () => {
  server = await startServer({ io_threads: 1, db_pool_size: 1 });
});
after(() => server?.process.kill());

const on = (accessToken, headers = {}, url = server.url) =>
  createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
    global: { headers: accessToken ? { ...headers, Authorization: `Bearer ${accessToken}` } : headers },
  });

function signed(claims) {
  const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = b64url(JSON.stringify(claims));
  return `${head}.${body}.${createHmac('sha256', jwtSecret).update(`${head}.${body}`).digest('base64url')}`;
}

async function signedInPair(url = server.url) {
  const alice = await signedInClient('shared-alice');
  const bob = await signedInClient('shared-bob');
  return {
    alice: { id: alice.session.user.id, db: on(alice.session.access_token, {}, url), token: alice.session.access_token },
    bob: { id: bob.session.user.id, db: on(bob.session.access_token, {}, url), token: bob.session.access_token },
  };
}

// What a caller is taken for and which notes it sees, in one go.
async function seenBy(db) {
  const who = await db.rpc('wire_whoami', {}, { get: true });
  const notes = await db.from('wire_notes').select('body').order('body');
  assert.equal(who.error, null, JSON.stringify(who.error));
  assert.equal(notes.error, null, JSON.stringify(notes.error));
  return { who: who.data, notes: notes.data.map((note) => note.body) };
}

test('callers taking turns on one connection each see only their own claims and rows', async () => {
  const { alice, bob } = await signedInPair();
  const anon = on(null);
  for (const [caller, body] of [[alice, 'alice note'], [bob, 'bob note']]) {
    const written = await caller.db.from('wire_notes').insert({ body }).select('owner_id').single();
    assert.equal(written.error, null, JSON.stringify(written.error));
    assert.equal(written.data.owner_id, caller.id);
  }
  // each order of turns, including the same caller twice and anon after an
  // authenticated caller and before one
  const turns = [alice, bob, alice, alice, anon, bob, anon, anon, alice];
  for (const caller of turns) {
    const seen = await seenBy(caller.db ?? caller);
    if (caller === anon) assert.deepEqual(seen, { who: null, notes: [] });
    else assert.deepEqual(seen, { who: caller.id, notes: [caller === alice ? 'alice note' : 'bob note'] });
  }
});

test('after a failed or rolled-back request the next caller runs with its own settings', async () => {
  const { alice, bob } = await signedInPair();
  const failures = [
    ['an error raised by the statement', () => alice.db.rpc('wire_fail_with', { message: 'on purpose' })],
    ['a write refused by row security', () => alice.db.from('wire_notes').insert({ body: 'as bob', owner_id: bob.id })],
    ['a role the database does not know', () => on(signed({ role: 'no_such_role', sub: alice.id, exp: Math.floor(Date.now() / 1000) + 60 })).rpc('wire_whoami', {}, { get: true })],
  ];
  for (const [name, fail] of failures) {
    // bob's session first, so a failure that kept his settings would answer as bob
    assert.equal((await seenBy(bob.db)).who, bob.id, name);
    const failed = await fail();
    assert.notEqual(failed.error, null, `${name}: ${JSON.stringify(failed.data)}`);
    assert.deepEqual(await seenBy(alice.db), { who: alice.id, notes: [] }, name);
    assert.deepEqual(await seenBy(bob.db), { who: bob.id, notes: [] }, name);
  }

  // a write answered and then rolled back leaves neither its row nor its caller
  const rolledBack = await fetch(`${server.url}/rest/v1/wire_notes`, {
    method: 'POST',
    headers: {
      apikey: anonKey, Authorization: `Bearer ${alice.token}`, 'Content-Type': 'application/json',
      Prefer: 'return=representation, tx=rollback',
    },
    body: JSON.stringify({ body: 'never kept' }),
  });
  assert.equal(rolledBack.status, 201, await rolledBack.text());
  assert.deepEqual(await seenBy(bob.db), { who: bob.id, notes: [] });
  assert.deepEqual(await seenBy(alice.db), { who: alice.id, notes: [] });
});

test('a GET stays read-only on a connection a write used last, and a write follows a GET', async () => {
  const { alice } = await signedInPair();
  const label = `shared-${Date.now()}`;
  const wrote = await alice.db.rpc('wire_bump', { label: `${label}-first` });
  assert.deepEqual([wrote.error, wrote.data], [null, 0]);
  const refused = await alice.db.rpc('wire_bump', { label }, { get: true });
  assert.equal(refused.error?.code, '25006');
  const { count } = await alice.db.from('wire_items').select('*', { count: 'exact', head: true }).eq('label', label);
  assert.equal(count, 0);
  const again = await alice.db.rpc('wire_bump', { label: `${label}-after` });
  assert.deepEqual([again.error, again.data], [null, 0]);
});

test('requests queued together on the connection: one that fails leaves the others their answers and callers', async () => {
  const { alice, bob } = await signedInPair();
  const anon = on(null);
  const whoAfter = (caller, seconds) => (caller.db ?? caller).rpc('wire_whoami_after', { seconds }, { get: true });
  // the connection settled as alice: her next requests on this path join
  // one another behind the slow first one; bob's and anon's need their
  // settings made first, so they wait for the connection
  assert.equal((await whoAfter(alice, 0)).data, alice.id);
  const calls = [
    [alice, 0.1], [alice, 'oops'], [alice, 0], [bob, 'oops'], [bob, 0], [alice, 0], [anon, 'oops'], [anon, 0], [alice, 0],
  ];
  for (let round = 0; round < 3; round += 1) {
    const answers = await Promise.all(calls.map(([caller, seconds]) => whoAfter(caller, seconds)));
    answers.forEach(({ error, data }, at) => {
      const [caller, seconds] = calls[at];
      const name = `round ${round}, request ${at}`;
      if (seconds === 'oops') assert.equal(error?.code, '22P02', `${name}: ${JSON.stringify(data)}`);
      else assert.deepEqual([error, data], [null, caller === anon ? null : caller.id], name);
    });
  }
});

async function backendOf(db) {
  const { data, error } = await db.rpc('wire_backend_pid', {}, { get: true });
  assert.equal(error, null, JSON.stringify(error));
  return data;
}

test('a caller is handed the idle connection that served it last, and each still sees only its own', async () => {
  const second = await startServer({ io_threads: 1, db_pool_size: 2 });
  try {
    const { alice, bob } = await signedInPair(second.url);
    // both at once, so each settles a connection of its own (the pool opens
    // the second one while the first is busy)
    let alicePid;
    let bobPid;
    for (let tries = 0; tries < 5 && alicePid === bobPid; ++tries) {
      [alicePid, bobPid] = await Promise.all([backendOf(alice.db), backendOf(bob.db)]);
    }
    assert.notEqual(alicePid, bobPid);
    for (const [caller, pid] of [[alice, alicePid], [bob, bobPid], [bob, bobPid], [alice, alicePid], [bob, bobPid]]) {
      assert.equal(await backendOf(caller.db), pid);
    }
    // requests no connection was settled for, alone and side by side
    for (const caller of [alice, bob, alice]) assert.equal((await seenBy(caller.db)).who, caller.id);
    const [aliceSeen, bobSeen] = await Promise.all([seenBy(alice.db), seenBy(bob.db)]);
    assert.deepEqual([aliceSeen.who, bobSeen.who], [alice.id, bob.id]);
  } finally {
    second.process.kill();
  }
});
