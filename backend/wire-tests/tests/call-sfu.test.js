// Group call media through the SFU functions and the Janus the backend
// starts: who may open a session, what a push publishes on the call's
// participant rows, what a pull answers for media that is not up, and leaving.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { colleagueOf, signedInClient } from './helpers.js';

const clients = [];
after(async () => {
  for (const supabase of clients) await supabase.removeAllChannels();
});

async function groupOfTwo() {
  const owner = await signedInClient('sfu-alice');
  const { data: account, error } = await owner.supabase.rpc('create_account', {
    p_name: 'SFU team',
  });
  if (error) throw error;
  const alice = { ...owner, id: owner.session.user.id, account: account.id };
  const bob = await colleagueOf(alice, 'sfu-bob');
  const carol = await colleagueOf(alice, 'sfu-carol');
  clients.push(alice.supabase, bob.supabase, carol.supabase);
  const created = await alice.supabase.rpc('create_group_call', {
    p_user_ids: [bob.id],
    p_from_call_id: null,
    p_account_id: alice.account,
  });
  assert.equal(created.data?.ok, true, JSON.stringify(created));
  const roomId = created.data.room.id;
  const joined = await bob.supabase.rpc('respond_group_call', {
    p_room_id: roomId,
    p_action: 'join',
  });
  assert.equal(joined.data?.ok, true);
  return { alice, bob, carol, roomId };
}

// A browser-shaped offer of one audio and one video line, enough for the SFU
// to answer; nothing ever connects to its candidate.
function offer() {
  const fingerprint = [...randomBytes(32)]
    .map((byte) => byte.toString(16).padStart(2, '0'))
    .join(':')
    .toUpperCase();
  const common = [
    'c=IN IP4 0.0.0.0',
    'a=rtcp:9 IN IP4 0.0.0.0',
    'a=ice-ufrag:wire',
    'a=ice-pwd:wirewirewirewirewirewire',
    `a=fingerprint:sha-256 ${fingerprint}`,
    'a=setup:actpass',
    'a=sendonly',
    'a=rtcp-mux',
  ];
  const lines = [
    'v=0',
    'o=- 1 2 IN IP4 127.0.0.1',
    's=-',
    't=0 0',
    'a=group:BUNDLE 0 1',
    'a=msid-semantic: WMS wire',
    'm=audio 9 UDP/TLS/RTP/SAVPF 111',
    ...common,
    'a=mid:0',
    'a=rtpmap:111 opus/48000/2',
    'a=msid:wire audio',
    'a=ssrc:1111 cname:wire',
    'm=video 9 UDP/TLS/RTP/SAVPF 96',
    ...common,
    'a=mid:1',
    'a=rtpmap:96 VP8/90000',
    'a=msid:wire video',
    'a=ssrc:2222 cname:wire',
  ];
  return { type: 'offer', sdp: `${lines.join('\r\n')}\r\n` };
}

async function sfu(person, body) {
  const { data, error } = await person.supabase.functions.invoke('call-sfu', {
    body,
  });
  if (!error) return { status: 200, data };
  return { status: error.context.status, data: await error.context.json() };
}

async function participant(viewer, roomId, userId) {
  const { data, error } = await viewer.supabase
    .from('call_room_participants')
    .select('sfu_session_id, tracks')
    .eq('room_id', roomId)
    .eq('user_id', userId)
    .single();
  if (error) throw error;
  return data;
}

test('only joined people open SFU sessions; a push publishes its tracks on the call row', async () => {
  const { alice, bob, carol, roomId } = await groupOfTwo();

  const outsider = await sfu(carol, { action: 'session', roomId });
  assert.equal(outsider.status, 403, 'someone outside the room is refused');
  assert.equal(
    (await sfu(alice, { action: 'push', roomId, offer: offer(), tracks: [] }))
      .status,
    400,
  );
  assert.equal((await sfu(alice, { action: 'dance', roomId })).status, 400);

  const opened = await sfu(alice, { action: 'session', roomId });
  assert.equal(opened.status, 200, JSON.stringify(opened.data));
  assert.match(opened.data.sessionId, /^[0-9a-f-]{36}$/);
  assert.equal(
    (await participant(bob, roomId, alice.id)).sfu_session_id,
    opened.data.sessionId,
  );

  const foreign = [{ mid: '0', trackName: `${bob.id}-audio`, kind: 'audio' }];
  const refused = await sfu(alice, {
    action: 'push',
    roomId,
    offer: offer(),
    tracks: foreign,
  });
  assert.equal(
    refused.status,
    400,
    "nobody publishes under another person's name",
  );

  const tracks = [
    { mid: '0', trackName: `${alice.id}-audio`, kind: 'audio' },
    { mid: '1', trackName: `${alice.id}-video`, kind: 'video' },
  ];
  const pushed = await sfu(alice, {
    action: 'push',
    roomId,
    offer: offer(),
    tracks,
  });
  assert.equal(pushed.status, 200, JSON.stringify(pushed.data));
  assert.equal(pushed.data.answer.type, 'answer');
  assert.match(pushed.data.answer.sdp, /m=audio [\s\S]*m=video /);
  assert.deepEqual((await participant(bob, roomId, alice.id)).tracks, tracks);
});

test('a pull answers peer_unavailable for media that is not up; leaving clears the row', async () => {
  const { alice, bob, roomId } = await groupOfTwo();
  assert.equal(
    (
      await sfu(bob, {
        action: 'pull',
        roomId,
        tracks: [{ userId: alice.id, trackName: `${alice.id}-audio` }],
      })
    ).status,
    409,
    'a pull needs a session first',
  );
  await sfu(alice, { action: 'session', roomId });
  const tracks = [{ mid: '0', trackName: `${alice.id}-audio`, kind: 'audio' }];
  assert.equal(
    (await sfu(alice, { action: 'push', roomId, offer: offer(), tracks }))
      .status,
    200,
  );
  assert.equal((await sfu(bob, { action: 'session', roomId })).status, 200);

  // The offer's media never connects, so the SFU has nothing to forward yet.
  const pulled = await sfu(bob, {
    action: 'pull',
    roomId,
    tracks: [
      { userId: alice.id, trackName: `${alice.id}-audio` },
      { userId: alice.id, trackName: `${alice.id}-screen` },
      { userId: bob.id, trackName: `${bob.id}-audio` },
    ],
  });
  assert.equal(pulled.status, 200, JSON.stringify(pulled.data));
  assert.equal(pulled.data.offer, undefined);
  assert.deepEqual(
    pulled.data.tracks.map((track) => track.errorCode),
    Array(3).fill('peer_unavailable'),
  );
  const answer = { type: 'answer', sdp: 'v=0\r\n' };
  assert.equal(
    (await sfu(bob, { action: 'renegotiate', roomId, answer })).status,
    409,
    'nothing was offered',
  );

  assert.equal((await sfu(alice, { action: 'leave', roomId })).status, 200);
  assert.deepEqual(await participant(bob, roomId, alice.id), {
    sfu_session_id: null,
    tracks: [],
  });
  const left = await alice.supabase.rpc('leave_group_call', {
    p_room_id: roomId,
    p_user_id: null,
  });
  assert.equal(left.data.ok, true);
  assert.equal(
    (await sfu(alice, { action: 'session', roomId })).status,
    403,
    'a person who left is refused',
  );
  assert.equal(
    (await sfu(alice, { action: 'leave', roomId })).status,
    200,
    'leaving twice is harmless',
  );
});

test("room media checks the caller's own room session", async () => {
  const person = await signedInClient('sfu-office');
  clients.push(person.supabase);
  const body = {
    action: 'session',
    sessionId: '00000000-0000-4000-8000-000000000000',
    callId: 'x',
    zoneId: 'table-1',
  };
  const { error } = await person.supabase.functions.invoke(
    'office-room-media',
    { body },
  );
  assert.equal(error?.context?.status, 400);
  assert.match((await error.context.json()).error, /sessione/i);
  const missingZone = await person.supabase.functions.invoke(
    'office-room-media',
    {
      body: { ...body, zoneId: undefined },
    },
  );
  assert.equal(missingZone.error?.context?.status, 400);
});
