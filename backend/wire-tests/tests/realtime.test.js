import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import ws from 'ws';
import { admin, client, colleagueOf, signedInClient, anonKey, url } from './helpers.js';
import { subscribe, collector, sleep, uniqueChannel } from './realtime-helpers.js';

const clients = [];
after(async () => {
  for (const supabase of clients) await supabase.removeAllChannels();
});

async function user(tag, options) {
  const signedIn = await signedInClient(tag, options);
  clients.push(signedIn.supabase);
  return { ...signedIn, id: signedIn.session.user.id };
}

function anon(options = {}) {
  const supabase = client(anonKey, options);
  clients.push(supabase);
  return supabase;
}

const service = admin();

async function insertFeed(row) {
  const { data, error } = await service.from('wire_feed').insert(row).select().single();
  if (error) throw error;
  return data;
}

// The change stream reads a commit a moment before the committing session
// shows it to others; a policy that looks up the rows the same transaction
// wrote must still find them when the change is judged.
test('a row seen through rows its own transaction wrote reaches its subscriber every time', async () => {
  const alice = await user('rt-circle');
  const posts = collector();
  await subscribe(
    alice.supabase
      .channel(uniqueChannel('circle-posts'))
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'wire_circle_posts' }, posts.push),
  );
  const written = [];
  for (let round = 0; round < 60; round += 1) {
    const { data, error } = await service.rpc('wire_open_circle', { p_member: alice.id, p_body: `post ${round}` });
    assert.equal(error, null);
    written.push(data);
  }
  const heard = await posts.until(written.length, 20_000);
  assert.deepEqual(heard.map((change) => change.new.id), written);
});

test('row changes reach their subscriber with and without a filter, never another owner\'s rows', async () => {
  const alice = await user('rt-alice');
  const bob = await user('rt-bob');
  const all = collector();
  const filtered = collector();
  const room = `room-${Date.now()}`;
  await subscribe(
    alice.supabase
      .channel(uniqueChannel('feed'))
      .on('postgres_changes', { event: '*', schema: 'public', table: 'wire_feed' }, all.push),
  );
  await subscribe(
    alice.supabase
      .channel(uniqueChannel('feed-room'))
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `room=eq.${room}` }, filtered.push)
      .on('postgres_changes', { event: 'UPDATE', schema: 'public', table: 'wire_feed', filter: `room=eq.${room}` }, filtered.push),
  );

  await insertFeed({ owner_id: bob.id, room, body: 'not for alice' });
  const mine = await insertFeed({ owner_id: alice.id, room, body: 'hello' });
  await insertFeed({ owner_id: alice.id, room: 'elsewhere', body: 'other room' });
  await service.from('wire_feed').update({ body: 'edited' }).eq('id', mine.id);
  await service.from('wire_feed').delete().eq('id', mine.id);

  const received = await all.until(4);
  assert.deepEqual(received.map((change) => change.eventType), ['INSERT', 'INSERT', 'UPDATE', 'DELETE']);
  assert.equal(received[0].new.body, 'hello');
  assert.equal(received[0].new.id, mine.id);
  assert.equal(received[0].table, 'wire_feed');
  assert.match(received[0].commit_timestamp, /^\d{4}-\d\d-\d\dT/);
  assert.equal(received[2].new.body, 'edited');
  assert.deepEqual(received[3].old, { id: mine.id }, 'a delete carries the key only');

  const roomChanges = await filtered.until(2);
  assert.deepEqual(roomChanges.map((change) => [change.eventType, change.new.body]), [['INSERT', 'hello'], ['UPDATE', 'edited']]);
  await sleep(300);
  assert.equal(all.items.length, 4, 'bob\'s row never arrived');
  assert.ok(!all.items.some((change) => change.new?.owner_id === bob.id));
  assert.equal(filtered.items.length, 2);
});

test('two channels of the same base name both receive every change', async () => {
  const carol = await user('rt-carol');
  const first = collector();
  const second = collector();
  const filter = { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${carol.id}` };
  await subscribe(carol.supabase.channel(uniqueChannel('tasks-sync')).on('postgres_changes', filter, first.push));
  await subscribe(carol.supabase.channel(uniqueChannel('tasks-sync')).on('postgres_changes', filter, second.push));
  await insertFeed({ owner_id: carol.id, body: 'both' });
  assert.equal((await first.until(1))[0].new.body, 'both');
  assert.equal((await second.until(1))[0].new.body, 'both');
});

test('a join the server cannot serve reports CHANNEL_ERROR with the reason', async () => {
  const supabase = anon();
  const cases = [
    [{ event: 'INSERT', schema: 'public', table: 'wire_items' }, /Realtime is not enabled for public.wire_items/],
    [{ event: 'INSERT', schema: 'public', table: 'wire_feed', filter: 'room=like.x%' }, /operator "like" is not supported/],
    [{ event: 'TRUNCATE', schema: 'public', table: 'wire_feed' }, /is not \*, INSERT, UPDATE or DELETE/],
  ];
  for (const [binding, reason] of cases) {
    const channel = supabase.channel(uniqueChannel('bad')).on('postgres_changes', binding, () => {});
    await assert.rejects(subscribe(channel), (error) => error.status === 'CHANNEL_ERROR' && reason.test(error.message));
    await supabase.removeChannel(channel);
  }
  const forged = anon();
  forged.realtime.setAuth('not.a.jwt');
  await assert.rejects(subscribe(forged.channel(uniqueChannel('forged'))), /CHANNEL_ERROR: MalformedJWT/);
});

test('broadcast: ack, self, and the sender stamped from its token', async () => {
  const dave = await user('rt-dave');
  const name = uniqueChannel('app-presence');
  const listener = anon();
  const heard = collector();
  await subscribe(listener.channel(name).on('broadcast', { event: 'office-chat-signal' }, heard.push));
  const echoes = collector();
  const sender = await subscribe(
    dave.supabase
      .channel(name, { config: { broadcast: { ack: true, self: true } } })
      .on('broadcast', { event: 'office-chat-signal' }, echoes.push),
  );
  const quiet = collector();
  const quietSender = await subscribe(
    dave.supabase.channel(name + '-quiet').on('broadcast', { event: '*' }, quiet.push),
  );

  const answer = await sender.send({ type: 'broadcast', event: 'office-chat-signal', payload: { text: 'hi', meta: 'forged' } });
  assert.equal(answer, 'ok');
  const [message] = await heard.until(1);
  assert.deepEqual(message.payload, { text: 'hi', meta: 'forged' });
  assert.equal(message.meta.user_id, dave.id, 'the server names the sender');
  assert.equal((await echoes.until(1))[0].payload.text, 'hi', 'self: the sender hears itself');

  await quietSender.send({ type: 'broadcast', event: 'x', payload: {} });
  await sleep(200);
  assert.equal(quiet.items.length, 0, 'without self, no echo');

  const bytes = new Uint8Array([1, 2, 3]).buffer;
  await sender.send({ type: 'broadcast', event: 'office-chat-signal', payload: bytes });
  const binary = (await heard.until(2))[1];
  assert.deepEqual([...new Uint8Array(binary.payload)], [1, 2, 3]);
});

// ("from" is the server's: it carries the sender's verified id)
test('broadcast between the two wire encodings', async () => {
  const name = uniqueChannel('encodings');
  const oldClient = anon({ realtime: { transport: (await import('ws')).default, vsn: '1.0.0' } });
  const newClient = anon();
  const heardByOld = collector();
  const heardByNew = collector();
  const oldChannel = await subscribe(oldClient.channel(name, { config: { broadcast: { ack: true } } }).on('broadcast', { event: 'e' }, heardByOld.push));
  const newChannel = await subscribe(newClient.channel(name, { config: { broadcast: { ack: true } } }).on('broadcast', { event: 'e' }, heardByNew.push));
  assert.equal(await oldChannel.send({ type: 'broadcast', event: 'e', payload: { said: 'old' } }), 'ok');
  assert.equal(await newChannel.send({ type: 'broadcast', event: 'e', payload: { said: 'new' } }), 'ok');
  assert.equal((await heardByNew.until(1))[0].payload.said, 'old');
  assert.equal((await heardByOld.until(1))[0].payload.said, 'new');
});

test('presence: sync, join and leave between two clients', async () => {
  const name = uniqueChannel('app-presence');
  const first = anon();
  const second = anon();
  const joins = collector();
  const leaves = collector();
  const one = first
    .channel(name, { config: { presence: { key: 'window-1' } } })
    .on('presence', { event: 'join' }, joins.push)
    .on('presence', { event: 'leave' }, leaves.push);
  await subscribe(one);
  assert.equal(await one.track({ online_at: 1 }), 'ok');
  const synced = collector();
  const two = second.channel(name, { config: { presence: { key: 'window-2' } } }).on('presence', { event: 'sync' }, () => synced.push(two.presenceState()));
  await subscribe(two);
  const [state] = await synced.until(1);
  assert.deepEqual(Object.keys(state), ['window-1'], 'the joiner gets the state at once');
  assert.equal(state['window-1'][0].online_at, 1);
  await two.track({ online_at: 2 });
  await joins.until(2);
  assert.deepEqual(Object.keys(one.presenceState()).sort(), ['window-1', 'window-2']);
  // a new track replaces the old meta; the leave afterwards still removes the key
  // (the client strips the refs of a key's metas when it gets a join for that key)
  await two.track({ online_at: 3 });
  await leaves.until(1);
  await joins.until(3);
  assert.deepEqual(one.presenceState()['window-2'].map(({ online_at: at }) => at), [3]);
  await second.removeChannel(two);
  const [, left] = await leaves.until(2);
  assert.equal(left.key, 'window-2');
  assert.deepEqual(Object.keys(one.presenceState()), ['window-1']);
});

test('private channels are authorised by the policies of realtime.messages', async () => {
  const erin = await user('rt-erin');
  await assert.rejects(
    subscribe(erin.supabase.channel(`call:${Date.now()}`, { config: { private: true } })),
    /CHANNEL_ERROR: Unauthorized: You do not have permissions to read from this Channel topic/,
  );
  await assert.rejects(
    subscribe(anon().channel(`wire-private:${Date.now()}`, { config: { private: true } })),
    /CHANNEL_ERROR: Unauthorized/,
    'anon has no read policy',
  );
  const readOnly = await subscribe(
    erin.supabase.channel(`wire-private:ro-${Date.now()}`, { config: { private: true, broadcast: { ack: true } } }),
  );
  assert.equal(await readOnly.send({ type: 'broadcast', event: 'x', payload: {} }), 'error', 'no insert policy: no broadcast');

  const topic = `wire-private:rw-${Date.now()}`;
  const heard = collector();
  await subscribe(erin.supabase.channel(topic, { config: { private: true } }).on('broadcast', { event: 'sig' }, heard.push));
  const publicTwin = collector();
  await subscribe(anon().channel(topic).on('broadcast', { event: 'sig' }, publicTwin.push));
  const frank = await user('rt-frank');
  const writer = await subscribe(frank.supabase.channel(topic, { config: { private: true, broadcast: { ack: true } } }));
  assert.equal(await writer.send({ type: 'broadcast', event: 'sig', payload: { n: 1 } }), 'ok');
  assert.equal((await heard.until(1))[0].meta.user_id, frank.id);
  await sleep(200);
  assert.equal(publicTwin.items.length, 0, 'a public channel of the same name hears nothing');
});

test('a refreshed token keeps the channel; an expired one closes it', async () => {
  const gina = await user('rt-gina');
  const statuses = [];
  const system = collector();
  const channel = gina.supabase.channel(uniqueChannel('profile')).on('system', {}, system.push);
  channel.subscribe((status) => statuses.push(status));
  await sleep(300);
  assert.deepEqual(statuses, ['SUBSCRIBED']);
  const { data } = await gina.supabase.auth.refreshSession();
  await gina.supabase.realtime.setAuth(data.session.access_token);
  await sleep(200);
  assert.deepEqual(statuses, ['SUBSCRIBED']);
  const { jwtSecret } = await import('./helpers.js');
  const { createHmac } = await import('node:crypto');
  const part = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const body = `${part({ alg: 'HS256', typ: 'JWT' })}.${part({ role: 'authenticated', sub: gina.id, exp: Math.floor(Date.now() / 1000) - 5 })}`;
  const expired = `${body}.${createHmac('sha256', jwtSecret).update(body).digest('base64url')}`;
  await gina.supabase.realtime.setAuth(expired);
  const [error] = await system.until(1);
  assert.equal(error.message, 'Token has expired');
  await sleep(200);
  assert.equal(statuses.at(-1), 'CLOSED');
});

test('broadcast over HTTP reaches the joined channels, stamped and authorised the same way', async () => {
  const hana = await user('rt-hana');
  const name = uniqueChannel('office');
  const heard = collector();
  await subscribe(anon().channel(name).on('broadcast', { event: '*' }, heard.push));
  const answer = await hana.supabase.channel(name).httpSend('arcade-open', { zone: 3 });
  assert.deepEqual(answer, { success: true });
  const [message] = await heard.until(1);
  assert.equal(message.event, 'arcade-open');
  assert.deepEqual(message.payload, { zone: 3 });
  assert.equal(message.meta.user_id, hana.id);
  await assert.rejects(
    hana.supabase.channel(`wire-private:ro-${Date.now()}`, { config: { private: true } }).httpSend('x', {}),
    /You do not have permissions to write/,
  );
});

test('malformed frames get an error reply and the socket carries on', async () => {
  const socket = new ws(`${url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=2.0.0`);
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  const replies = collector();
  socket.on('message', (data) => replies.push(JSON.parse(data.toString())));
  socket.send(JSON.stringify(['1', '1', 'realtime:x', 'phx_join', { config: 5 }]));
  socket.send('not json');
  socket.send(JSON.stringify(['1', '2', 'realtime:y', 'phx_join', { config: { presence: { key: 7 } } }]));
  socket.send(JSON.stringify([null, '3', 'phoenix', 'heartbeat', {}]));
  const [first, notJson, second, third] = await replies.until(4);
  assert.equal(first[4].status, 'error');
  assert.match(first[4].response.reason, /malformed message/);
  assert.deepEqual([notJson[2], notJson[4].status], ['phoenix', 'error']);
  assert.equal(second[4].status, 'error');
  assert.deepEqual(third.slice(1, 4), ['3', 'phoenix', 'phx_reply']);
  assert.equal(third[4].status, 'ok');
  socket.close();
});

test('accounts: an UPDATE reaches the account\'s members only', async () => {
  const owner = await user('rt-account-owner');
  const { data: account, error } = await owner.supabase.rpc('create_account', { p_name: 'Realtime team' });
  assert.equal(error, null);
  const colleague = await colleagueOf({ ...owner, account: account.id }, 'rt-account-colleague');
  clients.push(colleague.supabase);
  const stranger = await user('rt-account-stranger');
  const received = { owner: collector(), colleague: collector(), stranger: collector() };
  const binding = { event: 'UPDATE', schema: 'public', table: 'accounts' };
  for (const [who, supabase] of [['owner', owner.supabase], ['colleague', colleague.supabase], ['stranger', stranger.supabase]]) {
    await subscribe(supabase.channel(uniqueChannel('accounts')).on('postgres_changes', binding, received[who].push));
  }
  const changed = await owner.supabase.rpc('set_account_games_leaderboard', { p_account_id: account.id, p_visible: true });
  assert.equal(changed.error, null);
  for (const who of ['owner', 'colleague']) {
    const [change] = await received[who].until(1);
    assert.deepEqual([change.new.id, change.new.games_leaderboard_visible], [account.id, true], who);
  }
  await sleep(300);
  assert.equal(received.stranger.items.length, 0, 'another account\'s row never arrives');
});

test('a schema-wide subscription hears the tables of the publication only', async () => {
  const dana = await user('rt-dana');
  const heard = collector();
  await subscribe(dana.supabase.channel(uniqueChannel('everything'))
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: '*' }, heard.push));
  const sku = `rt-${Date.now()}`;
  assert.equal((await service.from('wire_items').insert({ sku, qty: 1 })).error, null);
  await insertFeed({ owner_id: dana.id, body: 'published' });
  const [change] = await heard.until(1);
  assert.equal(change.table, 'wire_feed');
  await sleep(300);
  assert.deepEqual(heard.items.map((item) => item.table), ['wire_feed'], 'wire_items is not in the publication');
});
