import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

// A plan check runs one of the project's own commands to the end and answers
// how it ended, through the host's methods.

const MAKEFILE = [
  '.PHONY: test lint slow',
  'test:',
  '\techo "all good"',
  'lint:',
  '\techo "bad style" >&2; exit 3',
  'slow:',
  '\tsleep 30',
  '',
].join('\n');

describe('plan checks of the host', () => {
  let dir;
  let host;
  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), 'pi-plan-check-'));
    await writeFile(path.join(dir, 'Makefile'), MAKEFILE);
    host = new HostClient(scratchSettings({}));
  });
  after(async () => {
    host.close();
    await rm(dir, { recursive: true, force: true });
  });

  it('answers a passing and a failing command with their status and output', async () => {
    const passed = await host.call('runPlanCheck', { cwd: dir, kind: 'test', command: 'make test', sessionKey: 'c1' });
    assert.deepEqual(
      [passed.kind, passed.command, passed.passed, passed.exitCode, passed.stopped],
      ['test', 'make test', true, 0, false],
    );
    assert.match(passed.output, /all good/);
    const failed = await host.call('runPlanCheck', { cwd: dir, kind: 'lint', command: 'make lint', sessionKey: 'c2' });
    assert.deepEqual([failed.passed, failed.exitCode], [false, 2]);
    assert.match(failed.output, /bad style/);
  });

  it('stops a check when its session is aborted', async () => {
    const running = host.call('runPlanCheck', { cwd: dir, kind: 'test', command: 'make slow', sessionKey: 'c3' });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const busy = await host.send('runPlanCheck', { cwd: dir, kind: 'test', command: 'make slow', sessionKey: 'c3' });
    assert.equal(busy.error, 'Una verifica di questa sessione è già in corso.');
    await host.send('abort', { sessionKey: 'c3' });
    const stopped = await running;
    assert.deepEqual([stopped.passed, stopped.stopped], [false, true]);
  });

  it('refuses what is not one of the project commands', async () => {
    for (const [params, error] of [
      [
        { cwd: dir, kind: 'test', command: 'rm -rf /', sessionKey: 's' },
        'Il comando non è tra quelli trovati nel progetto: rm -rf /',
      ],
      [{ cwd: dir, kind: 'Test!', command: 'make test', sessionKey: 's' }, 'Tipo di verifica non valido.'],
      [
        { cwd: 'relative', kind: 'test', command: 'make test', sessionKey: 's' },
        'Cartella del progetto non valida: relative',
      ],
      [{ cwd: dir, kind: 'test', command: 'make test' }, 'Sessione della verifica mancante.'],
    ]) {
      const answer = await host.send('runPlanCheck', params);
      assert.deepEqual([answer.success, answer.error], [false, error]);
    }
  });
});
