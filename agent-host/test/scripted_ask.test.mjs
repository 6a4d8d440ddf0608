import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

describe('the deterministic agent in Ask mode', () => {
  let host;
  let folder;
  before(() => {
    folder = mkdtempSync(path.join(tmpdir(), 'plinthwick-ask-'));
    writeFileSync(path.join(folder, 'notes.txt'), 'prima\n');
    const steps = [
      { tool: 'read_file', args: { path: 'notes.txt' } },
      { tool: 'write_file', args: { path: 'notes.txt', content: 'dopo\n' } },
      { final: 'Le note dicono: prima.' },
    ];
    host = new HostClient({ env: scratchSettings({ scripted: { turns: [{ steps }] } }).env });
  });
  after(() => host.close());

  it('reads but never writes: the write is refused as a tool error and the file stays as it was', async () => {
    const asked = await host.call('prompt', { sessionKey: 'ask-1', cwd: folder, mode: 'ask', message: 'cosa dicono?' });
    assert.equal(asked.ok, true);
    const ends = host.eventsOf('ask-1').filter((event) => event.type === 'tool_execution_end');
    assert.deepEqual(
      ends.map((event) => [event.toolName, event.isError]),
      [
        ['read_file', false],
        ['write_file', true],
      ],
    );
    assert.equal(ends[1].result, 'In modalità Ask l’agente non modifica file.');
    assert.equal(readFileSync(path.join(folder, 'notes.txt'), 'utf8'), 'prima\n');

    await host.call('prompt', { sessionKey: 'agent-1', cwd: folder, mode: 'agent', message: 'aggiorna' });
    assert.equal(readFileSync(path.join(folder, 'notes.txt'), 'utf8'), 'dopo\n');
  });
});
