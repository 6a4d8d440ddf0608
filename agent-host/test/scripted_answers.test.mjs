import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

// The deterministic agent answering the structured questions background
// workers ask: its answer is built from the JSON message it was given.
describe('the deterministic agent answering from a JSON message', () => {
  let host;
  let folder;
  before(() => {
    folder = mkdtempSync(path.join(tmpdir(), 'plinthwick-answers-'));
    writeFileSync(path.join(folder, 'note.txt'), 'ciao\n');
    const turns = [
      { match: ['"review_checklist"', 'Bloccata'], steps: [{ final: { json: { blocked: '{{input.task.name}}' } } }] },
      {
        match: '"review_checklist"',
        steps: [
          { tool: 'ls', args: { path: '.' } },
          {
            final: {
              json: {
                summary: 'Controllato {{input.task.name}}',
                checks: { $each: 'input.task.review_checklist', $as: { id: '{{item.id}}', status: 'passed' } },
                first: '{{input.developers.0}}',
                missing: '{{input.nothing.here}}',
              },
            },
          },
        ],
      },
    ];
    host = new HostClient({ env: scratchSettings({ scripted: { turns } }).env });
  });
  after(() => host.close());

  it('fills values, one entry per listed item, and reads files with the names agents use', async () => {
    const message = JSON.stringify({
      task: { name: 'Note', review_checklist: [{ id: 'a' }, { id: 'b' }] },
      developers: [{ id: 'dev', name: 'Dev' }],
    });
    const answered = await host.call('prompt', { sessionKey: 'json-1', cwd: folder, mode: 'agent', message });
    assert.equal(answered.ok, true);
    const end = host.eventsOf('json-1').find((event) => event.type === 'tool_execution_end');
    assert.deepEqual([end.toolName, end.isError, end.result], ['ls', false, ['note.txt']]);
    assert.deepEqual(JSON.parse(answered.text), {
      summary: 'Controllato Note',
      checks: [
        { id: 'a', status: 'passed' },
        { id: 'b', status: 'passed' },
      ],
      first: { id: 'dev', name: 'Dev' },
      missing: null,
    });
  });

  it('plays a turn matched by a list of texts only when the message holds all of them', async () => {
    const ask = async (sessionKey, task) => {
      const message = JSON.stringify({ task: { ...task, review_checklist: [] } });
      const answered = await host.call('prompt', { sessionKey, cwd: folder, mode: 'ask', message });
      assert.equal(answered.ok, true);
      return JSON.parse(answered.text);
    };
    assert.deepEqual(await ask('json-2', { name: 'Bloccata' }), { blocked: 'Bloccata' });
    assert.equal((await ask('json-3', { name: 'Libera' })).summary, 'Controllato Libera');
  });
});
