import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { createGitMethods } from '../lib/git/index.mjs';
import { createIsolationStatus } from '../lib/git/isolation.mjs';
import { runGit } from '../lib/git/run.mjs';
import { taskWorktreePath } from '../lib/git/worktrees.mjs';
import { addBareRemote, cloneOf, commitFile, git, makeRepo, scratch } from './git_fixture.mjs';
import { HostClient } from './host_client.mjs';

// 1x1 transparent PNGs, two different ones
const PNG_A = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);
const PNG_B = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

/** The methods by name, answering plain values to the tests. */
const methodsFor = (/** @type {NodeJS.ProcessEnv} */ env) =>
  /** @type {Record<string, (params: any) => any>} */ (createGitMethods({ env, log: () => {} }));

/** @param {import('../lib/git/tree.mjs').GitTree} tree */
const names = (tree) => tree.branches.map((branch) => branch.name);

describe('git methods of the host', () => {
  /** @type {Awaited<ReturnType<typeof scratch>>} */
  let space;
  /** @type {Record<string, (params: any) => any>} */
  let host;
  let repo = '';
  let bare = '';
  let other = '';

  before(async () => {
    space = await scratch();
    host = methodsFor(space.env);
    repo = await makeRepo(space.dir);
    bare = await addBareRemote(space.dir, repo);
    other = await cloneOf(space.dir, bare);
  });
  after(() => space.done());

  it('creates, checks out and deletes branches', async () => {
    const main = await git(repo, ['rev-parse', 'main']);
    const tree = await host.gitCreateBranch({ cwd: repo, branch: 'feature/x', base: 'main' });
    const row = tree.branches.find((branch) => branch.name === 'feature/x');
    assert.deepEqual([row.parent, row.baseCommit, row.merged, row.current], ['main', main, false, false]);
    assert.equal(tree.current, 'main');

    await assert.rejects(host.gitCreateBranch({ cwd: repo, branch: 'feature/x', base: 'main' }), {
      code: 'git-branch-exists',
    });
    await assert.rejects(host.gitCreateBranch({ cwd: repo, branch: 'feature/y', base: 'nowhere' }), {
      code: 'git-branch-missing',
    });

    assert.equal(await host.gitCheckoutBranch({ cwd: repo, branch: 'feature/x' }), null);
    assert.equal((await host.gitFennickTree({ cwd: repo })).current, 'feature/x');
    await assert.rejects(host.gitDeleteBranch({ cwd: repo, branch: 'feature/x' }), { code: 'git-branch-in-use' });
    await host.gitCheckoutBranch({ cwd: repo, branch: 'main' });
    assert.ok(!names(await host.gitDeleteBranch({ cwd: repo, branch: 'feature/x' })).includes('feature/x'));
    await assert.rejects(host.gitDeleteBranch({ cwd: repo, branch: 'main' }), { code: 'git-branch-protected' });
    await assert.rejects(host.gitCheckoutBranch({ cwd: repo, branch: 'feature/x' }), { code: 'git-branch-missing' });
  });

  it('checks out a branch that only the remote has', async () => {
    await runGit(other, ['switch', '-q', '-c', 'feature/theirs']);
    await commitFile(other, 'theirs.txt', 'theirs\n');
    await runGit(other, ['push', '-q', 'origin', 'feature/theirs']);
    const fetched = await host.gitFennickTree({ cwd: repo, fetchRemote: true });
    assert.equal(fetched.remoteBranches.find((branch) => branch.name === 'feature/theirs')?.local, false);
    await host.gitCheckoutBranch({ cwd: repo, branch: 'feature/theirs' });
    const tree = await host.gitFennickTree({ cwd: repo });
    const row = tree.branches.find((branch) => branch.name === 'feature/theirs');
    assert.deepEqual([tree.current, row.upstream, row.pushed], ['feature/theirs', 'origin/feature/theirs', true]);
    await host.gitCheckoutBranch({ cwd: repo, branch: 'main' });
  });

  it('deletes a branch on the remote only while it is the commit read here', async () => {
    await host.gitCreateBranch({ cwd: repo, branch: 'feature/gone', base: 'main' });
    await host.gitPushBranch({ cwd: repo, branch: 'feature/gone' });
    // another computer pushes to the branch after this folder read it
    await runGit(other, ['fetch', '-q']);
    await runGit(other, ['switch', '-q', 'feature/gone']);
    const theirs = await commitFile(other, 'late.txt', 'late\n');
    await runGit(other, ['push', '-q', 'origin', 'feature/gone']);
    await runGit(other, ['switch', '-q', 'main']);

    await assert.rejects(host.gitDeleteBranch({ cwd: repo, branch: 'feature/gone' }), {
      code: 'git-remote-moved',
      message: /feature\/gone non eliminato: su origin è cambiato da quando è stato letto/,
    });
    assert.equal(await git(bare, ['rev-parse', 'refs/heads/feature/gone']), theirs);
    assert.ok(names(await host.gitFennickTree({ cwd: repo })).includes('feature/gone'), 'nothing here went either');

    // once read again, the same delete goes through on both sides
    const tree = await host.gitFennickTree({ cwd: repo, fetchRemote: true });
    assert.ok(tree.remoteBranches.some((branch) => branch.name === 'feature/gone'));
    const after = await host.gitDeleteBranch({ cwd: repo, branch: 'feature/gone' });
    assert.ok(!names(after).includes('feature/gone'));
    const left = await runGit(bare, ['rev-parse', '--verify', '-q', 'refs/heads/feature/gone'], { allowFailure: true });
    assert.notEqual(left.code, 0);
  });

  it('pushes a task branch from its worktree and drops the local copy', async () => {
    await host.gitCreateBranch({ cwd: repo, branch: 'feature/p', base: 'main' });
    const worktree = await taskWorktreePath(repo, 'task-p', space.env);
    await mkdir(path.dirname(worktree), { recursive: true });
    await runGit(repo, ['worktree', 'add', '-q', worktree, 'feature/p']);
    const sha = await commitFile(worktree, 'p.txt', 'p\n');
    // the project's own hook refuses every push; work for a teammate never runs it
    await writeFile(path.join(repo, '.git', 'hooks', 'pre-push'), '#!/bin/sh\nexit 1\n');
    await chmod(path.join(repo, '.git', 'hooks', 'pre-push'), 0o755);
    await assert.rejects(host.gitPushBranch({ cwd: repo, branch: 'feature/p' }), { code: 'git-push-failed' });

    const result = await host.gitPushBranch({ cwd: repo, branch: 'feature/p', dropLocal: true, isolated: true });
    assert.equal(result.localDropError, null);
    assert.ok(!names(result).includes('feature/p'));
    assert.equal(result.remoteBranches.find((branch) => branch.name === 'feature/p')?.local, false);
    assert.equal(await git(bare, ['rev-parse', 'refs/heads/feature/p']), sha);
    assert.equal((await runGit(repo, ['worktree', 'list'])).stdout.includes(worktree), false);
    await rm(path.join(repo, '.git', 'hooks', 'pre-push'));
  });

  it('keeps a pushed branch that is checked out in the user’s folder and says why', async () => {
    await runGit(repo, ['switch', '-q', '-c', 'feature/here']);
    await commitFile(repo, 'here.txt', 'here\n');
    const result = await host.gitPushBranch({ cwd: repo, branch: 'feature/here', dropLocal: true });
    assert.match(result.localDropError, /feature\/here/);
    const row = result.branches.find((branch) => branch.name === 'feature/here');
    assert.deepEqual([row.upstream, row.pushed], ['origin/feature/here', true]);
    await runGit(repo, ['switch', '-q', 'main']);
  });

  it('syncs a branch with the remote: fast-forward, merge with the given author, and a refused push', async () => {
    await host.gitCreateBranch({ cwd: repo, branch: 'feature/s', base: 'main' });
    await host.gitPushBranch({ cwd: repo, branch: 'feature/s' });
    await runGit(other, ['fetch', '-q']);
    await runGit(other, ['switch', '-q', 'feature/s']);
    const theirs = await commitFile(other, 'theirs-s.txt', '1\n');
    await runGit(other, ['push', '-q', 'origin', 'feature/s']);

    // behind only: the branch moves to the remote's commit
    let tree = await host.gitSyncBranch({ cwd: repo, branch: 'feature/s', authorName: null, authorEmail: null });
    assert.equal(tree.branches.find((branch) => branch.name === 'feature/s').sha, theirs);

    // both moved: a merge commit by the given author, then pushed
    await runGit(repo, ['switch', '-q', 'feature/s']);
    await commitFile(repo, 'mine-s.txt', 'mine\n');
    await runGit(repo, ['switch', '-q', 'main']);
    await commitFile(other, 'theirs-s2.txt', '2\n');
    await runGit(other, ['push', '-q', 'origin', 'feature/s']);
    const pushRefused = host.gitPushBranch({ cwd: repo, branch: 'feature/s' });
    await assert.rejects(pushRefused, { code: 'git-push-rejected' });
    tree = await host.gitSyncBranch({
      cwd: repo,
      branch: 'feature/s',
      authorName: 'Ada',
      authorEmail: 'ada@example.invalid',
    });
    const row = tree.branches.find((branch) => branch.name === 'feature/s');
    assert.deepEqual([row.aheadRemote, row.behindRemote, row.pushed], [0, 0, true]);
    assert.equal(await git(bare, ['rev-parse', 'refs/heads/feature/s']), row.sha);
    assert.equal(
      await git(repo, ['log', '-1', '--format=%an <%ae> %P', row.sha]).then((line) => line.split(' ').length),
      4,
    );
    assert.match(await git(repo, ['log', '-1', '--format=%an <%ae>', row.sha]), /^Ada <ada@example\.invalid>$/);
  });

  it('reports a sync conflict with git’s CONFLICT lines and leaves the folder clean', async () => {
    await runGit(repo, ['switch', '-q', 'feature/s']);
    await commitFile(repo, 'clash.txt', 'mine\n');
    await runGit(other, ['pull', '-q', '--no-rebase', 'origin', 'feature/s']);
    await commitFile(other, 'clash.txt', 'theirs\n');
    await runGit(other, ['push', '-q', 'origin', 'feature/s']);
    await assert.rejects(host.gitSyncBranch({ cwd: repo, branch: 'feature/s' }), (/** @type {any} */ error) => {
      assert.equal(error.code, 'merge-conflict');
      assert.match(error.message, /CONFLICT/);
      assert.match(error.message, /clash\.txt/);
      return true;
    });
    assert.equal(await git(repo, ['status', '--porcelain']), '');
    assert.equal((await runGit(repo, ['rev-parse', '-q', '--verify', 'MERGE_HEAD'], { allowFailure: true })).code, 1);
    await runGit(repo, ['switch', '-q', 'main']);
    await assert.rejects(host.gitSyncBranch({ cwd: repo, branch: 'feature/s' }), { code: 'merge-conflict' });
  });

  it('prepares the trial branch and checks it out only in a clean folder', async () => {
    await host.gitCreateBranch({ cwd: repo, branch: 'feature/v', base: 'main' });
    await runGit(repo, ['switch', '-q', 'feature/v']);
    const first = await commitFile(repo, 'v1.txt', 'v1\n');
    await commitFile(repo, 'v2.txt', 'v2\n');
    await runGit(repo, ['switch', '-q', 'main']);
    await commitFile(repo, 'main-later.txt', 'later\n');

    const trial = await host.gitPreviewBranch({ cwd: repo, branch: 'feature/v', base: null, sourceCommit: null });
    assert.deepEqual(
      [trial.branch, trial.source, trial.base, trial.sourceDirty],
      ['preview', 'feature/v', 'main', false],
    );
    assert.ok(trial.checkedOutAt);
    assert.deepEqual(trial.tree.preview, { branch: 'preview', source: 'feature/v', base: 'main', current: true });
    for (const file of ['v1.txt', 'v2.txt', 'main-later.txt']) await readFile(path.join(repo, file));

    const exact = await host.gitPreviewBranch({ cwd: repo, branch: 'feature/v', sourceCommit: first });
    assert.ok(exact.checkedOutAt);
    assert.equal(await git(repo, ['rev-parse', 'HEAD']), first);
    await assert.rejects(
      host.gitPreviewBranch({ cwd: repo, branch: 'feature/v', sourceCommit: await git(repo, ['rev-parse', 'main']) }),
      { code: 'git-commit-outside-branch' },
    );

    await runGit(repo, ['switch', '-q', 'main']);
    await writeFile(path.join(repo, 'README.md'), 'local edit\n');
    const blocked = await host.gitPreviewBranch({ cwd: repo, branch: 'feature/v' });
    assert.equal(blocked.checkedOutAt, null);
    assert.equal(blocked.tree.current, 'main');
    assert.equal(blocked.tree.preview.current, false);
    assert.equal(await readFile(path.join(repo, 'README.md'), 'utf8'), 'local edit\n');
    await runGit(repo, ['checkout', '--', 'README.md']);
  });

  it('snapshots the working tree: a removed "-- " line, an untracked file, images', async () => {
    await commitFile(repo, 'schema.sql', 'select 1;\n-- note\nselect 2;\n');
    await commitFile(repo, 'logo.png', PNG_A);
    await writeFile(path.join(repo, 'schema.sql'), 'select 1;\nselect 2;\n');
    await writeFile(path.join(repo, 'logo.png'), PNG_B);
    await writeFile(path.join(repo, 'new icon.png'), PNG_A);
    await writeFile(path.join(repo, 'notes.txt'), 'untracked\n');

    const snapshot = await host.gitSnapshot({ cwd: repo });
    assert.equal(snapshot.error, undefined);
    assert.equal(snapshot.branch, 'main');
    assert.equal(snapshot.head, await git(repo, ['rev-parse', 'HEAD']));
    assert.deepEqual(
      [...snapshot.files].sort((a, b) => a.path.localeCompare(b.path)),
      [
        { path: 'logo.png', status: 'M' },
        { path: 'new icon.png', status: '??' },
        { path: 'notes.txt', status: '??' },
        { path: 'schema.sql', status: 'M' },
      ],
    );
    assert.match(snapshot.diff, /^diff --git a\/schema\.sql b\/schema\.sql$/m);
    assert.match(snapshot.diff, /^--- note$/m);
    assert.deepEqual(snapshot.images['logo.png'], {
      original: { src: `data:image/png;base64,${PNG_A.toString('base64')}` },
      modified: { src: `data:image/png;base64,${PNG_B.toString('base64')}` },
    });
    assert.deepEqual(snapshot.images['new icon.png'], {
      modified: { src: `data:image/png;base64,${PNG_A.toString('base64')}` },
    });

    await runGit(repo, ['checkout', '--', '.']);
    await runGit(repo, ['clean', '-fdq']);
    const clean = await host.gitSnapshot({ cwd: repo });
    assert.deepEqual([clean.files, clean.diff, clean.images], [[], '', undefined]);
    const failed = await host.gitSnapshot({ cwd: space.dir });
    assert.match(failed.error, /non è un repository Git/);
    assert.deepEqual(failed.files, []);
  });

  it('snapshots a branch against its base, with its task worktree’s uncommitted work', async () => {
    await host.gitCreateBranch({ cwd: repo, branch: 'feature/d', base: 'main' });
    const worktree = await taskWorktreePath(repo, 'task-d', space.env);
    await mkdir(path.dirname(worktree), { recursive: true });
    await runGit(repo, ['worktree', 'add', '-q', worktree, 'feature/d']);
    await commitFile(worktree, 'd.txt', 'd\n');
    await runGit(worktree, ['rm', '-q', 'schema.sql']);
    await runGit(worktree, ['commit', '-q', '-m', 'drop schema']);
    await writeFile(path.join(worktree, 'wip.txt'), 'wip\n');
    // main moves on: the branch is still compared from where it left main
    await commitFile(repo, 'main-only.txt', 'main\n');

    const committed = await host.gitBranchSnapshot({ cwd: repo, branch: 'feature/d', base: null, taskId: null });
    assert.equal(committed.head, await git(repo, ['rev-parse', 'feature/d']));
    assert.equal(committed.base, 'main');
    assert.deepEqual(committed.files, [
      { path: 'd.txt', status: 'A' },
      { path: 'schema.sql', status: 'D' },
    ]);
    assert.match(committed.diff, /^--- note$/m);
    assert.doesNotMatch(committed.diff, /main-only/);

    const live = await host.gitBranchSnapshot({ cwd: repo, branch: 'feature/d', base: 'main', taskId: 'task-d' });
    assert.deepEqual(
      live.files.map((file) => `${file.status} ${file.path}`),
      ['A d.txt', 'D schema.sql', '?? wip.txt'],
    );

    const missing = await host.gitBranchSnapshot({ cwd: repo, branch: 'feature/none', fetchRemote: true });
    assert.match(missing.error, /feature\/none/);
    assert.ok(!missing.head);
    const byCommit = await host.gitBranchSnapshot({ cwd: repo, branch: committed.head, base: 'main' });
    assert.deepEqual(byCommit.files, committed.files);
  });

  it('refuses names that git could read as options or ranges, and bad folders or task ids', async () => {
    const badNames = ['-x', '--force', 'a..b', '@{', 'a@{1}', 'with space'];
    /** @type {Array<[string, (name: string) => object]>} */
    const requests = [
      ['gitCreateBranch', (name) => ({ cwd: repo, branch: name, base: 'main' })],
      ['gitCreateBranch', (name) => ({ cwd: repo, branch: 'ok', base: name })],
      ['gitCheckoutBranch', (name) => ({ cwd: repo, branch: name })],
      ['gitPushBranch', (name) => ({ cwd: repo, branch: name })],
      ['gitSyncBranch', (name) => ({ cwd: repo, branch: name })],
      ['gitDeleteBranch', (name) => ({ cwd: repo, branch: name })],
      ['gitPreviewBranch', (name) => ({ cwd: repo, branch: name })],
      ['gitPreviewBranch', (name) => ({ cwd: repo, branch: 'main', base: name })],
      ['gitBranchSnapshot', (name) => ({ cwd: repo, branch: name })],
      ['gitBranchSnapshot', (name) => ({ cwd: repo, branch: 'main', base: name })],
    ];
    for (const [method, request] of requests) {
      for (const name of badNames) {
        await assert.rejects(
          async () => host[method](request(name)),
          { code: 'git-invalid-input' },
          `${method} ${name}`,
        );
      }
    }
    const before = await git(repo, ['for-each-ref', '--format=%(refname)']);
    for (const cwd of ['project', '../project', '', null]) {
      await assert.rejects(async () => host.gitFennickTree({ cwd }), { code: 'git-invalid-input' }, String(cwd));
    }
    for (const taskId of ['../../outside', '/etc', '-rf', 'a/b']) {
      await assert.rejects(async () => host.cleanupTaskWorktree({ cwd: repo, taskId }), { code: 'git-invalid-input' });
    }
    await assert.rejects(async () => host.gitPreviewBranch({ cwd: repo, branch: 'main', sourceCommit: '--all' }), {
      code: 'git-invalid-input',
    });
    assert.equal(await git(repo, ['for-each-ref', '--format=%(refname)']), before);
  });

  it('sets up a plain folder as a repository only when asked', async () => {
    const plain = path.join(space.dir, 'plain');
    await mkdir(plain);
    assert.deepEqual(await host.gitEnsureRepo({ cwd: plain, initialize: false }), {
      initialized: false,
      needsInitialization: true,
    });
    assert.equal((await runGit(plain, ['rev-parse', '--git-dir'], { allowFailure: true })).code, 128);
    assert.deepEqual(await host.gitEnsureRepo({ cwd: plain, initialize: true }), {
      initialized: true,
      needsInitialization: false,
    });
    assert.equal(await git(plain, ['rev-parse', '--show-toplevel']), plain);
    assert.deepEqual(await host.gitEnsureRepo({ cwd: plain, initialize: true }), {
      initialized: false,
      needsInitialization: false,
    });
    assert.throws(() => host.gitEnsureRepo({ cwd: plain }), { code: 'git-invalid-input' });
    await assert.rejects(host.gitEnsureRepo({ cwd: path.join(space.dir, 'missing'), initialize: true }), {
      code: 'git-folder-missing',
    });
  });
});

describe('isolation status', () => {
  /** @type {Awaited<ReturnType<typeof scratch>>} */
  let space;
  before(async () => {
    space = await scratch();
  });
  after(() => space.done());

  async function fakeTool(/** @type {string} */ folder, /** @type {string} */ name, /** @type {string} */ body) {
    await mkdir(folder, { recursive: true });
    await writeFile(path.join(folder, name), `#!/bin/sh\n${body}\n`);
    await chmod(path.join(folder, name), 0o755);
  }

  it('answers "none" without tools, and "container" only when Docker answers', async () => {
    const empty = path.join(space.dir, 'empty');
    await mkdir(empty);
    const none = methodsFor({ PATH: empty });
    assert.deepEqual(await none.isolationStatus({}), {
      kind: 'none',
      tool: null,
      reason: 'Sandbox da riga di comando non installato (bubblewrap, comando bwrap).',
      remote: { kind: 'none', tool: null, reason: 'Docker non è installato.' },
    });

    const up = path.join(space.dir, 'up');
    await fakeTool(up, 'docker', 'echo 27.1.0');
    const running = await methodsFor({ PATH: up }).isolationStatus({});
    assert.deepEqual(running.remote, { kind: 'container', tool: path.join(up, 'docker'), reason: null });

    const down = path.join(space.dir, 'down');
    await fakeTool(down, 'docker', 'echo "Cannot connect to the Docker daemon" >&2; exit 1');
    const stopped = await methodsFor({ PATH: down }).isolationStatus({});
    assert.equal(stopped.remote.kind, 'none');
    assert.match(stopped.remote.reason, /Cannot connect to the Docker daemon/);

    // a daemon that never answers is given up on at the probe's time-out
    const hung = path.join(space.dir, 'hung');
    await fakeTool(hung, 'docker', 'exec sleep 30');
    const started = Date.now();
    const silent = await createIsolationStatus({ PATH: hung }, { probeTimeoutMs: 200 })();
    assert.ok(Date.now() - started < 5000);
    assert.deepEqual(silent.remote, {
      kind: 'none',
      tool: path.join(hung, 'docker'),
      reason: 'Docker non risponde: nessuna risposta',
    });
  });
});

describe('git methods on the line road', () => {
  it('answers results and refusals as the application reads them', async () => {
    const space = await scratch();
    const host = new HostClient({ env: { PLINTHWICK_HOME: path.join(space.dir, 'product') } });
    try {
      const repo = await makeRepo(space.dir);
      assert.deepEqual(await host.call('gitEnsureRepo', { cwd: repo, initialize: false }), {
        initialized: false,
        needsInitialization: false,
      });
      const tree = await host.call('gitFennickTree', { cwd: repo, fetchRemote: false });
      assert.deepEqual([tree.defaultBranch, tree.current, tree.hasRemote], ['main', 'main', false]);
      const refused = await host.send('gitCreateBranch', { cwd: repo, branch: '--force', base: 'main' });
      assert.deepEqual(refused.success, false);
      assert.match(refused.error, /^Nome branch non valido \(--force\)/);
    } finally {
      host.close();
      await space.done();
    }
  });
});
