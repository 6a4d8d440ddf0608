// Group call media through the SFU functions and the Janus the backend
// starts: who may open a session, what a push publishes on the call's
// participant rows, what a pull answers for media that is not up, and leaving;
// the same for an office zone through "office-room-media", by room session.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes, randomUUID } from 'node:crypto';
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

async function roomMedia(person, body) {
  const { data, error } = await person.supabase.functions.invoke(
    'office-room-media',
    { body },
  );
  if (!error) return { status: 200, data };
  return { status: error.context.status, data: await error.context.json() };
}

async function rpc(person, name, args) {
  const { data, error } = await person.supabase.rpc(name, args);
  if (error) throw new Error(`${name}: ${error.message}`);
  return data;
}

// Three people in the account's first room: alice and bob at one table,
// carol at another, each in a room session of their own.
async function tablesOfARoom() {
  const { alice, bob, carol } = await groupOfTwo();
  const structure = await rpc(alice, 'office_get_structure', {
    p_account_id: alice.account,
  });
  const roomId = structure.rooms[0].id;
  const documents = await rpc(alice, 'office_get_presentation', {
    p_account_id: alice.account,
  });
  const furniture = documents.find(
    (doc) => doc.kind === 'furniture' && doc.room_id === roomId,
  );
  const table = (id, x, seats) => ({
    id,
    type: 'meeting',
    x,
    y: 100,
    seats: seats.map((seat) => ({ id: seat })),
  });
  await rpc(alice, 'office_save_presentation', {
    p_room_id: roomId,
    p_space_id: null,
    p_kind: 'furniture',
    p_value: [
      ...(Array.isArray(furniture?.value) ? furniture.value : []),
      table('table-a', 100, ['a1', 'a2']),
      table('table-b', 600, ['b1']),
    ],
    p_expected_revision: furniture?.revision ?? 0,
  });
  for (const [person, seat] of [
    [alice, 'a1'],
    [bob, 'a2'],
    [carol, 'b1'],
  ]) {
    person.roomSession = randomUUID();
    await rpc(person, 'office_enter_room', {
      p_room_id: roomId,
      p_session_id: person.roomSession,
    });
    await rpc(person, 'office_set_session_seat', {
      p_session_id: person.roomSession,
      p_seat_id: seat,
      p_status: null,
    });
  }
  return { alice, bob, carol, roomId };
}

test("a zone's media is for the people seated there, and connecting shows the call in the room", async () => {
  const { alice, bob, carol, roomId } = await tablesOfARoom();
  const attempt = randomUUID();
  const ask = (person, action, fields = {}, zoneId = 'table-a') =>
    roomMedia(person, {
      sessionId: person.roomSession,
      callId: attempt,
      zoneId,
      action,
      ...fields,
    });

  assert.equal(
    (await ask(carol, 'session')).status,
    403,
    'someone at another table is refused',
  );
  assert.equal(
    (await ask(alice, 'session', {}, 'table-b')).status,
    403,
    'and so is a zone one does not sit in',
  );
  const stolen = await roomMedia(bob, {
    sessionId: alice.roomSession,
    callId: attempt,
    zoneId: 'table-a',
    action: 'session',
  });
  assert.notEqual(stolen.status, 200, "nobody uses another person's session");

  const opened = await ask(alice, 'session');
  assert.equal(opened.status, 200, JSON.stringify(opened.data));
  const tracks = [
    { mid: '0', trackName: `${alice.id}-audio`, kind: 'audio' },
    { mid: '1', trackName: `${alice.id}-video`, kind: 'video' },
  ];
  const pushed = await ask(alice, 'push', { offer: offer(), tracks });
  assert.equal(pushed.status, 200, JSON.stringify(pushed.data));
  assert.equal(pushed.data.answer.type, 'answer');
  await rpc(alice, 'office_set_media_state', {
    p_session_id: alice.roomSession,
    p_mic: true,
    p_camera: true,
    p_screen: false,
  });
  await rpc(alice, 'office_media_connected', {
    p_session_id: alice.roomSession,
    p_attempt_id: attempt,
  });

  const seen = async () =>
    (
      await rpc(bob, 'office_get_room_collaboration', { p_room_id: roomId })
    ).participants.find((row) => row.user_id === alice.id);
  const inCall = await seen();
  assert.deepEqual(
    {
      in_call: inCall.in_call,
      call_zone: inCall.call_zone,
      media_id: inCall.media_id,
      mic: inCall.mic_enabled,
      camera: inCall.camera_enabled,
    },
    {
      in_call: true,
      call_zone: 'table-a',
      media_id: attempt,
      mic: true,
      camera: true,
    },
  );
  assert.deepEqual(inCall.tracks, tracks);

  assert.equal((await ask(bob, 'session')).status, 200);
  const pulled = await ask(bob, 'pull', {
    tracks: [{ userId: alice.id, trackName: `${alice.id}-audio` }],
  });
  assert.equal(pulled.status, 200, JSON.stringify(pulled.data));
  assert.deepEqual(
    pulled.data.tracks.map((track) => track.errorCode),
    ['peer_unavailable'],
    'the offer never connects, so nothing is forwarded yet',
  );

  assert.equal((await ask(alice, 'leave')).status, 200);
  const left = await seen();
  assert.deepEqual(
    [left.in_call, left.call_zone, left.media_id, left.tracks],
    [false, null, null, []],
  );
});
