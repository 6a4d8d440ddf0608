import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';

// The built-in agent with no script at all, as on a computer without a model:
// the persona's office jobs still get answers the office accepts.
const OFFICE_SCHEMA = JSON.parse(
  readFileSync(path.join(HOST_DIR, 'test', 'fixtures', 'office_answer_schema.json'), 'utf8'),
);
const PROJECT = '11111111-1111-4111-8111-111111111111';
const OTHER_PROJECT = '33333333-3333-4333-8333-333333333333';
const task = (n, name, projectId = PROJECT) => ({
  sourceId: `task:2222222${n}-2222-4222-8222-222222222222`,
  id: `2222222${n}-2222-4222-8222-222222222222`,
  projectId,
  name,
});
/** @param {string | null} focusProjectId @param {object[]} tasks */
const knowledge = (focusProjectId, tasks) => ({
  projects: [
    { sourceId: `project:${PROJECT}`, id: PROJECT, name: 'Fatture' },
    { sourceId: `project:${OTHER_PROJECT}`, id: OTHER_PROJECT, name: 'Altro' },
  ],
  tasks,
  memories: [],
  focusProjectId,
});

describe('the built-in agent answering office jobs without a script', () => {
  let host;
  before(() => {
    host = new HostClient({ env: scratchSettings({}).env });
  });
  after(() => host.close());

  const ask = (sessionKey, request, known) =>
    host.call('prompt', {
      sessionKey,
      mode: 'ask',
      message: JSON.stringify({ request, knowledge: known }),
      outputSchema: OFFICE_SCHEMA,
      checkOutputSchema: true,
    });

  const tasks = [task(1, 'Esportazione {{answer.x}}'), task(2, 'Firma'), task(3, 'Invio'), task(4, 'Archivio')];
  const cases = [
    {
      name: 'a question about a project',
      request: { question: 'A che punto sono le fatture?', projectId: PROJECT },
      known: knowledge(PROJECT, [...tasks, task(5, 'Altrove', OTHER_PROJECT)]),
      texts: [
        /^Hai chiesto: «A che punto sono le fatture\?»/,
        /«Fatture» ci sono 4 attività/,
        /«Esportazione \{\{answer\.x\}\}»/,
      ],
      sourceIds: [`project:${PROJECT}`, tasks[0].sourceId, tasks[1].sourceId, tasks[2].sourceId],
    },
    {
      name: 'a mission look',
      request: { kind: 'mission', goal: 'Chiudere le fatture', projectId: PROJECT },
      known: knowledge(PROJECT, [tasks[1]]),
      texts: [/^Missione «Chiudere le fatture»/, /c’è 1 attività; le più recenti: «Firma»/],
      sourceIds: [`project:${PROJECT}`, tasks[1].sourceId],
    },
    {
      name: 'a briefing of a project without tasks',
      request: { kind: 'briefing', projectId: PROJECT },
      known: knowledge(PROJECT, []),
      texts: [/^Resoconto di «Fatture»/, /non vedo attività/],
      sourceIds: [`project:${PROJECT}`],
    },
    {
      name: 'a personal question, with a source id of no known kind left uncited',
      request: { question: 'Cosa faccio oggi?' },
      known: knowledge(null, [{ ...tasks[1], sourceId: 'strano:1' }]),
      texts: [/Nell’ufficio c’è 1 attività/],
      sourceIds: [],
    },
  ];

  for (const { name, request, known, texts, sourceIds } of cases) {
    it(name, async () => {
      const sessionKey = `offline-${name}`;
      const reply = await ask(sessionKey, request, known);
      assert.equal(reply.ok, true, reply.error);
      const answer = JSON.parse(reply.text);
      for (const expected of texts) assert.match(answer.answer, expected);
      assert.deepEqual([answer.sourceIds, answer.memories, answer.actions], [sourceIds, [], []]);
      const streamed = host
        .eventsOf(sessionKey)
        .filter((event) => event.type === 'text_delta')
        .map((event) => event.text)
        .join('');
      assert.equal(streamed, reply.text, 'the answer streams as it is written, for the chat to preview');
    });
  }

  it('still echoes a message that is not an office job', async () => {
    const reply = await host.call('prompt', { sessionKey: 'offline-echo', message: '{"request": "no"}' });
    assert.equal(reply.text, 'Ricevuto: {"request": "no"}');
  });
});
