import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';

import { branchNameProblem, checkedPathInside, GitInputError } from '../lib/git/refs.mjs';
import { GitError, gitOutput, runGit } from '../lib/git/run.mjs';

describe('branch names', () => {
  /** @type {Array<[string, boolean]>} */
  const cases = [
    ['feature/login-abc12345', true],
    ['release/1.0', true],
    ['fix/corregge-l-accesso', true],
    ['-x', false],
    ['--force', false],
    ['a..b', false],
    ['a@{1}', false],
    ['with space', false],
    ['feature/x.lock', false],
    ['a//b', false],
    ['/a', false],
    ['a/', false],
    ['a.', false],
    ['.hidden', false],
    ['a/.b', false],
    ['HEAD', false],
    ['a~1', false],
    ['a^', false],
    ['a:b', false],
    ['a?', false],
    ['a*', false],
    ['a[b', false],
    ['a\\b', false],
    ['', false],
  ];
  for (const [name, valid] of cases) {
    it(`${JSON.stringify(name)} is ${valid ? 'accepted' : 'refused'}`, () => {
      assert.equal(branchNameProblem(name) === null, valid);
    });
  }
  it('agrees with git check-ref-format on every case', async () => {
    for (const [name] of cases) {
      if (!name || name.startsWith('-') || name === 'HEAD') continue;
      const { code } = await runGit(tmpdir(), ['check-ref-format', '--branch', name], { allowFailure: true });
      assert.equal(code === 0, branchNameProblem(name) === null, name);
    }
  });
});

describe('paths inside a project', () => {
  it('keeps a relative path and refuses one that leaves the folder', () => {
    assert.equal(checkedPathInside('/p', 'src/a.txt'), 'src/a.txt');
    for (const bad of ['../x', '/etc/passwd', 'a/../../x', '', '.']) {
      assert.throws(() => checkedPathInside('/p', bad), GitInputError, bad);
    }
  });
});

describe('running git', () => {
  it('answers the output and rejects a failure with git’s own text and a code', async () => {
    const dir = await mkdtemp(path.join(tmpdir(), 'git-run-'));
    try {
      await runGit(dir, ['init', '-q', '-b', 'main']);
      assert.equal(await gitOutput(dir, ['symbolic-ref', '--short', 'HEAD']), 'main');
      await assert.rejects(runGit(dir, ['rev-parse', '--verify', 'nope']), (error) => {
        assert.ok(error instanceof GitError);
        assert.equal(error.code, 'git-failed');
        return true;
      });
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  it('never waits on credentials: a fetch from a server asking for a login fails at once', async () => {
    const dir = await mkdtemp(path.join(tmpdir(), 'git-run-'));
    const server = http.createServer((_request, response) => {
      response.writeHead(401, { 'WWW-Authenticate': 'Basic realm="git"' }).end();
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
    try {
      await runGit(dir, ['init', '-q']);
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      await assert.rejects(
        runGit(dir, ['fetch', `http://127.0.0.1:${port}/repo.git`], { timeoutMs: 20_000 }),
        (error) => {
          assert.ok(error instanceof GitError);
          assert.equal(error.code, 'git-failed');
          assert.match(error.message, /terminal prompts disabled|Authentication failed|could not read Username/);
          return true;
        },
      );
    } finally {
      server.close();
      await rm(dir, { recursive: true, force: true });
    }
  });

  it('stops a git that runs past its time-out', async () => {
    // an alias that sleeps stands for a git waiting on a slow server
    const dir = await mkdtemp(path.join(tmpdir(), 'git-run-'));
    try {
      await assert.rejects(
        runGit(dir, ['-c', 'alias.wait=!sleep 5', 'wait'], { timeoutMs: 300 }),
        (error) => error instanceof GitError && error.code === 'git-timeout',
      );
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });
});
