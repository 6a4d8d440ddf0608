import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';

import { EVENT } from '../lib/events.mjs';
import { HOST_DIR, HostClient, scratchSettings } from './host_client.mjs';

// The fixture is what the web UI's parser is tested on; here a real host must
// write exactly these lines for a turn that answers, a turn that fails and a
// login, so neither side can drift from the other.
const FIXTURE = path.join(HOST_DIR, 'test', 'fixtures', 'events.jsonl');
const fixture = readFileSync(FIXTURE, 'utf8')
  .split('\n')
  .filter(Boolean)
  .map((line) => JSON.parse(line));

const SCRIPT = {
  scripted: {
    turns: [
      { match: 'fails', steps: [{ say: 'Provo.' }, { fail: 'Il modello non risponde.' }] },
      { match: 'documento', steps: [{ tool: 'checkpoint_document' }] },
      {
        match: 'immagine',
        steps: [
          { image: { prompt: 'un punto', width: 1, height: 1, rgb: [0, 0, 0] } },
          { readSources: 'input.sources' },
          { final: '' },
        ],
      },
      {
        steps: [
          { think: 'Guardo la cartella.' },
          { activity: 'Preparo' },
          { tool: 'list_files', args: {} },
          {
            ask: {
              kind: 'questions',
              prompt: 'Quale colore?',
              params: { questions: [{ id: 'color', question: 'Quale colore?', options: [] }] },
            },
          },
          { say: 'Scelto {{answers.color}}.' },
          { final: 'Colore scelto: {{answers.color}}.' },
        ],
      },
    ],
    login: { url: 'http://127.0.0.1:1/login', code: '4711' },
  },
};

// Timings differ from run to run; everything else must match to the byte.
const fixtureLatency = fixture.find((event) => event.type === EVENT.cliLatency).result;
function withFixedTimings(event) {
  return event.type === EVENT.cliLatency ? { ...event, result: fixtureLatency } : event;
}

describe('event vocabulary', () => {
  it('has one fixture line shape for every event type, and no other type', () => {
    assert.deepEqual(new Set(fixture.map((event) => event.type)), new Set(Object.values(EVENT)));
  });

  it('is what a real host emits for a turn, a failed turn, a document checkpoint, an image and a login', async () => {
    const cwd = mkdtempSync(path.join(tmpdir(), 'pi-events-'));
    writeFileSync(path.join(cwd, 'notes.md'), 'x');
    const host = new HostClient(scratchSettings(SCRIPT));
    try {
      const turn = host.call('prompt', { sessionKey: 'turn-1', cwd, message: 'colore' });
      const asked = await host.waitForEvent((event) => event.type === EVENT.request);
      const answer = { action: 'accept', content: {}, answers: { color: 'verde' } };
      await host.call('respondRequest', { sessionKey: 'turn-1', requestId: asked.requestId, answer });
      await turn;
      await host.call('prompt', { sessionKey: 'turn-2', message: 'fails' });
      const documentPath = '.plinthwick/documents/plan/plan.md';
      const { token } = await host.call('documentWorkspace', {
        input: { action: 'prepare', cwd, documentPath, seed: 'piano\n', publishedHash: null },
      });
      await host.call('prompt', { sessionKey: 'turn-3', cwd, message: 'documento', documentWorkspace: { token } });
      const sources = [{ id: 'task:1' }];
      await host.call('prompt', { sessionKey: 'turn-4', message: JSON.stringify({ ask: 'immagine', sources }) });
      const login = host.call('login', { providerId: 'scripted', remote: false });
      await host.waitForEvent((event) => event.type === EVENT.loginOutput);
      await host.call('loginInput', { value: '4711' });
      await login;
      assert.deepEqual(host.events.map(withFixedTimings), fixture);
    } finally {
      host.close();
    }
  });
});
