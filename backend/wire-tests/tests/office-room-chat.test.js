import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { colleagueOf, signedInClient } from './helpers.js';

async function rpc(supabase, name, args) {
  const { data, error } = await supabase.rpc(name, args);
  if (error) throw new Error(`${name}: ${error.message}`);
  return data;
}

async function roomChat(supabase, body) {
  const { data, error } = await supabase.functions.invoke('office-room-chat', { body });
  if (!error) return { status: 200, body: data };
  return { status: error.context.status, body: await error.context.json() };
}

// An account whose room "Sala agenti" is associated with a team that has the
// agent Nova; Orso is an agent of the account outside that team. One project
// of the team holds the task the agents know of.
async function officeWithAgents() {
  const owner = await signedInClient('room-chat-owner');
  const account = await rpc(owner.supabase, 'create_account', { p_name: 'room chat team' });
  owner.account = account.id;
  const structure = await rpc(owner.supabase, 'office_get_structure', { p_account_id: account.id });
  const agent = (name) =>
    rpc(owner.supabase, 'create_account_agent', {
      p_account_id: account.id, p_draft: { name, provider: 'scripted', model: 'scripted', description: 'Aiuta la sala' },
    });
  const nova = await agent('Nova');
  const orso = await agent('Orso');
  const team = await rpc(owner.supabase, 'office_save_team', {
    p_account_id: account.id, p_team_id: null, p_name: 'Agenti', p_description: null,
  });
  await rpc(owner.supabase, 'office_set_team_agent', { p_team_id: team, p_agent_id: nova.id, p_enabled: true });
  const project = await rpc(owner.supabase, 'create_project', {
    project_name: 'Fatture', project_description: null, p_expected_account_id: account.id,
  });
  await rpc(owner.supabase, 'add_office_team_project', { p_team_id: team, p_project_id: project });
  const task = await rpc(owner.supabase, 'create_task_atomic', {
    p_account_id: account.id, p_project_id: project, p_task_id: null,
    p_task_data: { name: 'Fattura elettronica', description: 'In XML', status: 'backlog' },
  });
  const room = await rpc(owner.supabase, 'office_create_room', {
    p_space_id: structure.spaces[0].id, p_name: 'Sala agenti', p_kind: 'work', p_access_mode: 'inherit',
    p_team_ids: [], p_associated_team_ids: [team],
  });
  return { owner, account: account.id, nova, orso, room: room.id ?? room, task: task.id ?? task };
}

const enter = (person, room) => rpc(person.supabase, 'office_enter_room', { p_room_id: room, p_session_id: randomUUID() });

test('the room function routes to the room\'s agents, lends their settings and checks their answers', async () => {
  const office = await officeWithAgents();
  const { owner, nova, orso } = office;
  const base = {
    requestId: 'm1',
    participantIds: [owner.session.user.id],
    accountId: office.account,
    roomId: office.room,
    agentIds: [nova.id, orso.id],
    messages: [{ senderId: owner.session.user.id, name: 'Ada', text: 'Nova, a che punto siamo?' }],
  };

  const outside = await roomChat(owner.supabase, { ...base, phase: 'route', recipientIds: [nova.id] });
  assert.equal(outside.status, 403);
  assert.equal(outside.body.error, 'Entra nella stanza per parlare con i suoi agenti.');

  await enter(owner, office.room);
  const route = await roomChat(owner.supabase, { ...base, phase: 'route', recipientIds: [nova.id, orso.id] });
  assert.equal(route.status, 200, JSON.stringify(route.body));
  assert.deepEqual(route.body.agentIds, [nova.id], 'only agents of the room\'s teams answer');
  const routing = route.body.routing;

  const body = { ...base, agentIds: [nova.id], routing, allowMutations: true };
  const reply = await roomChat(owner.supabase, { ...body, phase: 'reply' });
  assert.equal(reply.status, 200, JSON.stringify(reply.body));
  assert.deepEqual(reply.body.agents, [
    { id: nova.id, provider: 'scripted', model: 'scripted', capability_profile: null, quality_review_max_corrections: null },
  ]);
  assert.match(reply.body.instructions, /Sei Nova/);
  assert.deepEqual(reply.body.sourceIds, [`task:${office.task}`]);
  assert.equal(reply.body.knowledge.sources[0].title, 'Fattura elettronica');

  const answer = (text, agentId = nova.id) => JSON.stringify({ replies: [{ agentId, text }] });
  const verify = (replyText, extra = {}) =>
    roomChat(owner.supabase, { ...body, phase: 'verify', sourceIds: reply.body.sourceIds, replyText, ...extra });
  const good = await verify(answer(`Manca l’XML [fonte: task:${office.task}]`));
  assert.equal(good.status, 200, JSON.stringify(good.body));

  const refusals = [
    ['an answer of 1001 characters', () => verify(answer('x'.repeat(1001))), 'Risposta dell’agente non valida.'],
    ['another agent\'s answer', () => verify(answer('Ciao', orso.id)), 'Risposta dell’agente non valida.'],
    ['extra keys', () => verify(JSON.stringify({ replies: [{ agentId: nova.id, text: 'a' }], x: 1 })), 'Risposta dell’agente non valida.'],
    ['a source not offered', () => verify(answer(`Vedi [fonte: task:${randomUUID()}]`)), 'La risposta cita una fonte non fornita.'],
    ['an agent not routed', () => roomChat(owner.supabase, { ...body, agentIds: [orso.id], phase: 'reply' }), 'Agente non disponibile nella stanza.'],
    ['a forged routing', () => roomChat(owner.supabase, { ...body, routing: { ...routing, agentIds: [nova.id, orso.id] }, agentIds: [orso.id], phase: 'reply' }), 'Agente non disponibile nella stanza.'],
    ['a routing of another message', () => roomChat(owner.supabase, { ...body, requestId: 'm2', phase: 'reply' }), 'Agente non disponibile nella stanza.'],
  ];
  for (const [what, call, error] of refusals) {
    const refused = await call();
    assert.notEqual(refused.status, 200, what);
    assert.equal(refused.body.error, error, what);
  }
});

test('someone else cannot borrow a routing, and another account sees no room', async () => {
  const office = await officeWithAgents();
  const { owner, nova } = office;
  await enter(owner, office.room);
  const base = {
    requestId: 'm1', participantIds: [], accountId: office.account, roomId: office.room, agentIds: [nova.id],
    messages: [],
  };
  const route = await roomChat(owner.supabase, { ...base, phase: 'route', recipientIds: [nova.id] });
  const colleague = await colleagueOf(owner, 'room-chat-colleague');
  await enter(colleague, office.room);
  const borrowed = await roomChat(colleague.supabase, {
    ...base, routing: route.body.routing, allowMutations: true, phase: 'reply',
  });
  assert.equal(borrowed.body.error, 'Agente non disponibile nella stanza.', 'the routing is signed for its caller');

  const stranger = await signedInClient('room-chat-stranger');
  const foreign = await roomChat(stranger.supabase, { ...base, phase: 'route', recipientIds: [nova.id] });
  assert.equal(foreign.status, 403);
  assert.equal(foreign.body.error, 'La stanza non è disponibile.');

  const malformed = [
    [{ ...base, phase: 'guess' }, /phase/],
    [{ ...base, phase: 'route', recipientIds: ['not-an-id'] }, /recipientIds/],
    [{ ...base, phase: 'route', roomId: 'x', recipientIds: [] }, /roomId/],
    [{ ...base, phase: 'route', messages: [{ senderId: 'a', name: 'A', text: 'x'.repeat(1001) }], recipientIds: [] }, /each message needs/],
  ];
  for (const [body, error] of malformed) {
    const answer = await roomChat(owner.supabase, body);
    assert.equal(answer.status, 400, JSON.stringify(body).slice(0, 80));
    assert.match(answer.body.error, error);
  }
});
