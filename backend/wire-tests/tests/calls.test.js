// Direct calls as two desktop windows signal them: the calls rows over
// realtime, the private "call:<id>" channel, and the relay credentials.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { client, colleagueOf, signedInClient } from './helpers.js';
import { subscribe, collector, sleep, uniqueChannel } from './realtime-helpers.js';

const clients = [];
after(async () => {
  for (const supabase of clients) await supabase.removeAllChannels();
});

async function team() {
  const owner = await signedInClient('call-alice');
  const { data: account, error } = await owner.supabase.rpc('create_account', { p_name: 'Calling team' });
  if (error) throw error;
  const alice = { ...owner, id: owner.session.user.id, account: account.id };
  const bob = await colleagueOf(alice, 'call-bob');
  const carol = await colleagueOf(alice, 'call-carol');
  clients.push(alice.supabase, bob.supabase, carol.supabase);
  return { alice, bob, carol };
}

function callRows(person) {
  const rows = collector();
  const channel = person.supabase
    .channel(uniqueChannel(`direct-calls:${person.id}`))
    .on('postgres_changes', { event: '*', schema: 'public', table: 'calls' }, rows.push);
  return { rows, ready: subscribe(channel) };
}

test('a call rings its callee only, and only its two parties meet on its channel', async () => {
  const { alice, bob, carol } = await team();
  const bobRows = callRows(bob);
  const carolRows = callRows(carol);
  await Promise.all([bobRows.ready, carolRows.ready]);

  const started = await alice.supabase.rpc('start_direct_call', { p_callee_id: bob.id, p_account_id: alice.account });
  assert.equal(started.error, null);
  assert.equal(started.data.ok, true);
  const callId = started.data.call.id;
  const [ringing] = await bobRows.rows.until(1);
  assert.deepEqual([ringing.eventType, ringing.new.status, ringing.new.caller_id], ['INSERT', 'ringing', alice.id]);

  const topic = `call:${callId}`;
  const options = { config: { private: true, broadcast: { self: false, ack: true } } };
  await assert.rejects(subscribe(carol.supabase.channel(topic, options)), /CHANNEL_ERROR: Unauthorized/);
  const heard = collector();
  await subscribe(bob.supabase.channel(topic, options).on('broadcast', { event: 'webrtc_offer' }, heard.push));
  const caller = await subscribe(alice.supabase.channel(topic, options));

  // A payload may claim any sender; the server stamps who really sent it.
  const payload = { sender_id: carol.id, call_id: callId, sdp: { type: 'offer', sdp: 'v=0' } };
  assert.equal(await caller.send({ type: 'broadcast', event: 'webrtc_offer', payload }), 'ok');
  const [offer] = await heard.until(1);
  assert.equal(offer.meta.user_id, alice.id);
  assert.equal(offer.payload.sender_id, alice.id);

  const ended = await carol.supabase.rpc('end_direct_call', { p_call_id: callId, p_status: 'ended' });
  assert.equal(ended.data.code, 'not_found', 'a third member cannot end the call');
  const accepted = await bob.supabase.rpc('respond_direct_call', { p_call_id: callId, p_action: 'accept' });
  assert.equal(accepted.data.call.status, 'active');
  const [, active] = await bobRows.rows.until(2);
  assert.deepEqual([active.eventType, active.old.status, active.new.status], ['UPDATE', 'ringing', 'active']);

  const hungUp = await bob.supabase.rpc('end_direct_call', { p_call_id: callId, p_status: 'ended' });
  assert.equal(hungUp.data.call.status, 'ended');
  await bobRows.rows.until(3);
  await sleep(200);
  assert.equal(carolRows.rows.items.length, 0, 'the third member hears nothing of the call');
});

// Each of the invitee's own participant rows, as the app's group channel hears them.
function ownRoomRows(person) {
  const rows = collector();
  const channel = person.supabase
    .channel(uniqueChannel(`group-calls:${person.id}`))
    .on('postgres_changes', { event: '*', schema: 'public', table: 'call_room_participants' }, (change) => {
      if (change.new?.user_id === person.id) rows.push(change.new);
    });
  return { rows, ready: subscribe(channel) };
}

test('every invitee hears its invitation inserted with the room, however soon realtime reads it, and its withdrawal', async () => {
  const { alice, bob, carol } = await team();
  const invitees = [bob, carol].map((person) => ({ person, ...ownRoomRows(person) }));
  await Promise.all(invitees.map((invitee) => invitee.ready));
  // Rooms made one by one, with a pause, so that realtime reads each as soon as it is written.
  const rooms = [];
  for (let round = 0; round < 25; round += 1) {
    const created = await alice.supabase.rpc('create_group_call', {
      p_user_ids: [bob.id, carol.id],
      p_from_call_id: null,
      p_account_id: alice.account,
    });
    assert.equal(created.data?.ok, true, JSON.stringify(created));
    rooms.push(created.data.room.id);
    await sleep(100);
  }
  for (const { rows } of invitees) {
    const heard = await rows.until(rooms.length, 20_000);
    assert.deepEqual(heard.map((row) => [row.room_id, row.status]), rooms.map((room) => [room, 'invited']));
  }
  const withdrawn = await alice.supabase.rpc('leave_group_call', { p_room_id: rooms[0], p_user_id: bob.id });
  assert.equal(withdrawn.error, null);
  const heard = await invitees[0].rows.until(rooms.length + 1);
  assert.deepEqual([heard.at(-1).room_id, heard.at(-1).status], [rooms[0], 'left']);
  for (const room of rooms) await alice.supabase.rpc('leave_group_call', { p_room_id: room, p_user_id: null });
});

test('relay credentials are minted per user and expire; anonymous callers get none', async () => {
  const person = await signedInClient('call-relay');
  const { data, error } = await person.supabase.functions.invoke('call-ice-servers', { body: {} });
  assert.equal(error, null);
  const relay = data.iceServers.find((server) => server.username);
  assert.deepEqual(relay.urls, process.env.PLINTHWICK_TURN_URLS.split(','));
  const [expires, userId] = relay.username.split(':');
  assert.equal(userId, person.session.user.id);
  const lifetime = Number(expires) - Date.now() / 1000;
  assert.ok(lifetime > 3500 && lifetime <= 3600, `credentials live an hour, not ${lifetime} s`);
  const expected = createHmac('sha1', process.env.PLINTHWICK_TURN_SECRET).update(relay.username).digest('base64');
  assert.equal(relay.credential, expected);
  assert.equal(JSON.stringify(data).includes(process.env.PLINTHWICK_TURN_SECRET), false, 'the secret stays on the server');

  const anonymous = await client().functions.invoke('call-ice-servers', { body: {} });
  assert.equal(anonymous.error?.context?.status, 401);
});
