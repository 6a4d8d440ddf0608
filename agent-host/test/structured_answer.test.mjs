import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { INVALID_ANSWER, structuredAnswer } from '../lib/structured_answer.mjs';
import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';

// The office answer schema as the web UI derives it (a web test keeps this
// file equal to what the web UI sends).
const OFFICE_SCHEMA = JSON.parse(
  readFileSync(path.join(HOST_DIR, 'test', 'fixtures', 'office_answer_schema.json'), 'utf8'),
);
const PROJECT = '11111111-1111-4111-8111-111111111111';
const TASK = '22222222-2222-4222-8222-222222222222';
const answer = (fields = {}) => ({
  answer: 'Fatto.',
  sourceIds: [`task:${TASK}`],
  memories: [],
  actions: [],
  ...fields,
});
const comment = { type: 'comment_task', projectId: PROJECT, taskId: TASK, content: 'Aggiornato.' };

describe('structured answers', () => {
  it('hands back the JSON of an answer that satisfies the schema, a surrounding code fence removed', () => {
    const text = JSON.stringify(answer({ actions: [comment] }));
    assert.equal(structuredAnswer(`  ${text}\n`, OFFICE_SCHEMA), text);
    assert.equal(structuredAnswer('```json\n' + text + '\n```', OFFICE_SCHEMA), text);
  });

  /** @type {Array<[string, string, RegExp]>} */
  const refusals = [
    ['text that is not JSON', 'Ecco la risposta: fatto', /non è un JSON valido/],
    ['a missing answer', JSON.stringify({ sourceIds: [], memories: [], actions: [] }), /answer: mancante/],
    ['an empty answer', JSON.stringify(answer({ answer: '' })), /answer: testo troppo corto/],
    ['a source without its kind', JSON.stringify(answer({ sourceIds: [TASK] })), /sourceIds\[0\]: formato non valido/],
    ['six actions', JSON.stringify(answer({ actions: Array(6).fill(comment) })), /actions: troppi elementi/],
    [
      'an action of no known type',
      JSON.stringify(answer({ actions: [{ ...comment, type: 'deploy' }] })),
      /actions\[0\]/,
    ],
    [
      'a memory of 2001 characters',
      JSON.stringify(answer({ memories: [{ sourceId: `task:${TASK}`, content: 'x'.repeat(2001) }] })),
      /memories\[0\]\.content: testo troppo lungo/,
    ],
  ];
  for (const [name, text, error] of refusals) {
    it(`refuses ${name}`, () => {
      assert.throws(
        () => structuredAnswer(text, OFFICE_SCHEMA),
        (/** @type {any} */ thrown) => thrown.code === INVALID_ANSWER && error.test(thrown.message),
      );
    });
  }
});

describe('a turn that asks for a structured answer', () => {
  let host;
  before(() => {
    const good = JSON.stringify(answer());
    const scratch = scratchSettings({
      scripted: {
        turns: [
          { match: 'malformed', steps: [{ say: 'Non ho trovato nulla.' }] },
          { steps: [{ say: '```json\n' + good + '\n```' }] },
        ],
      },
    });
    host = new HostClient({ env: scratch.env });
  });
  after(() => host.close());

  it('ends with the bare JSON when the answer fits', async () => {
    const reply = await host.call('prompt', {
      sessionKey: 'office-ok',
      message: 'rispondi',
      outputSchema: OFFICE_SCHEMA,
      checkOutputSchema: true,
    });
    assert.deepEqual(JSON.parse(reply.text), answer());
    const final = host.eventsOf('office-ok').find((event) => event.type === 'final');
    assert.equal(final.text, JSON.stringify(answer()));
  });

  it('fails with a stable code and says why when the answer does not fit', async () => {
    const reply = await host.call('prompt', {
      sessionKey: 'office-bad',
      message: 'malformed',
      outputSchema: OFFICE_SCHEMA,
      checkOutputSchema: true,
    });
    assert.equal(reply.ok, false);
    assert.equal(reply.code, INVALID_ANSWER);
    assert.match(reply.error, /non rispetta il formato richiesto: non è un JSON valido/);
    assert.equal(
      host.eventsOf('office-bad').some((event) => event.type === 'final'),
      false,
    );
  });
});
