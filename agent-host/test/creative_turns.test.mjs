import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

// What a creative-table turn gets from the host beyond a plain prompt: the
// scripted agent's generated images and memory reads, and the analysis
// written beside the turn as analysis.md.
describe('creative-table turns on the host', () => {
  let host;
  before(() => {
    const turns = [
      {
        match: 'disegna',
        steps: [
          { image: { prompt: 'un faro', width: 3, height: 2, rgb: [10, 20, 30] } },
          { image: { fail: 'Quota esaurita.' } },
          { readSources: 'input.knowledge.sources' },
          { final: 'fatto' },
        ],
      },
      {
        match: 'analisi',
        steps: [
          { tool: 'read_file', args: { path: 'analysis.md' } },
          { tool: 'ls', args: { path: '.' } },
        ],
      },
    ];
    host = new HostClient({ env: scratchSettings({ scripted: { turns } }).env });
  });
  after(() => host.close());

  it('reports a generated PNG and a failed generation under their tool calls, and the sources read', async () => {
    const message = JSON.stringify({
      ask: 'disegna',
      knowledge: { sources: [{ id: 'task:1' }, { id: 'project:2' }, { title: 'no id' }] },
    });
    const answered = await host.call('prompt', { sessionKey: 'image-1', message });
    assert.equal(answered.ok, true);
    const events = host.eventsOf('image-1');
    const starts = events.filter((event) => event.type === 'tool_execution_start');
    assert.deepEqual(
      starts.map((event) => [event.toolCallId, event.toolName]),
      [
        ['tool-1', 'image_generation'],
        ['tool-2', 'image_generation'],
      ],
    );
    const [made, failed] = events.filter((event) => event.type === 'generated_image');
    assert.equal(made.toolCallId, 'tool-1');
    assert.deepEqual(
      { ...made.result, data: undefined },
      {
        mimeType: 'image/png',
        data: undefined,
        fileName: 'tool-1.png',
        prompt: 'un faro',
      },
    );
    const png = Buffer.from(made.result.data, 'base64');
    assert.equal(png.subarray(1, 4).toString('ascii'), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [3, 2]);
    assert.deepEqual([failed.toolCallId, failed.isError, failed.text], ['tool-2', true, 'Quota esaurita.']);
    const read = events.find((event) => event.type === 'memory_sources');
    assert.deepEqual(read.result.sourceIds, ['task:1', 'project:2']);
  });

  it('gives a turn with an analysis a folder of its own holding analysis.md', async () => {
    const answered = await host.call('prompt', {
      sessionKey: 'analysis-1',
      message: 'analisi',
      analysisDocument: { filename: 'analisi.md', content: '# Faro\n\n## Mappa\n' },
    });
    assert.equal(answered.ok, true);
    const [read, listed] = host.eventsOf('analysis-1').filter((event) => event.type === 'tool_execution_end');
    assert.equal(read.result, '# Faro\n\n## Mappa\n');
    assert.deepEqual(listed.result, ['analysis.md']);
    const refused = await host.call('prompt', {
      sessionKey: 'analysis-2',
      message: 'analisi',
      analysisDocument: { filename: 'analisi.md', content: 42 },
    });
    assert.deepEqual([refused.ok, refused.error], [false, 'Analisi del progetto non disponibile.']);
  });
});
