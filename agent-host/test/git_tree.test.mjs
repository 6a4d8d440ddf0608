import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { readGitTree, recordBranchBase } from '../lib/git/tree.mjs';
import {
  checkedTaskId,
  cleanupTaskWorktree,
  listTaskWorktrees,
  taskWorktreeLocation,
  taskWorktreePath,
} from '../lib/git/worktrees.mjs';
import { runGit } from '../lib/git/run.mjs';
import { addBareRemote, cloneOf, commitFile, git, makeRepo, scratch } from './git_fixture.mjs';

/** @param {import('../lib/git/tree.mjs').GitTree} tree */
const row = (tree, name) => {
  const found = tree.branches.find((branch) => branch.name === name);
  assert.ok(found, `branch ${name} is listed`);
  return found;
};

describe('git tree snapshot', () => {
  /** @type {Awaited<ReturnType<typeof scratch>>} */
  let space;
  let repo = '';
  let mainSha = '';
  let worktree = '';

  before(async () => {
    space = await scratch();
    repo = await makeRepo(space.dir);
    const bare = await addBareRemote(space.dir, repo);

    // a task branch made by the host: two commits, pushed, then one more
    const first = await git(repo, ['rev-parse', 'HEAD']);
    await runGit(repo, ['branch', '--', 'feature/a', 'main']);
    await recordBranchBase(repo, 'feature/a', { base: 'main', baseCommit: first });
    await runGit(repo, ['switch', '-q', '--', 'feature/a']);
    await commitFile(repo, 'a.txt', 'a\n');
    await commitFile(repo, 'a2.txt', 'a2\n');
    await runGit(repo, ['push', '-q', '-u', 'origin', 'feature/a']);
    await commitFile(repo, 'a3.txt', 'a3\n');

    // a branch merged into main, and a fresh one with nothing of its own
    await runGit(repo, ['switch', '-q', '-c', 'feature/done', 'main']);
    await recordBranchBase(repo, 'feature/done', { base: 'main', baseCommit: first });
    await commitFile(repo, 'done.txt', 'done\n');
    await runGit(repo, ['switch', '-q', 'main']);
    await runGit(repo, ['merge', '-q', '--no-ff', '-m', 'merge done', 'feature/done']);
    mainSha = await git(repo, ['rev-parse', 'HEAD']);
    await runGit(repo, ['branch', '--', 'feature/fresh', 'main']);
    await recordBranchBase(repo, 'feature/fresh', { base: 'main', baseCommit: mainSha });
    // a branch the host did not create, left behind by main
    await runGit(repo, ['branch', '--', 'old', first]);
    // a stacked branch on feature/a
    await runGit(repo, ['branch', '--', 'feature/b', 'feature/a']);
    await recordBranchBase(repo, 'feature/b', {
      base: 'feature/a',
      baseCommit: await git(repo, ['rev-parse', 'feature/a']),
    });

    // the main folder has a modified and an untracked file
    await writeFile(path.join(repo, 'README.md'), 'changed\n');
    await writeFile(path.join(repo, 'new.txt'), 'new\n');

    // a task worktree on its own branch with one changed file
    worktree = await taskWorktreePath(repo, 'task-1', space.env);
    await mkdir(path.dirname(worktree), { recursive: true });
    await runGit(repo, ['worktree', 'add', '-q', '-b', 'feature/w', worktree, 'main']);
    await writeFile(path.join(worktree, 'w.txt'), 'w\n');

    // a branch that only another computer pushed
    const other = await cloneOf(space.dir, bare);
    await runGit(other, ['switch', '-q', '-c', 'feature/remote']);
    await commitFile(other, 'r.txt', 'r\n');
    await runGit(other, ['push', '-q', 'origin', 'feature/remote']);
  });
  after(() => space.done());

  it('reads every row with its parent, counts and state', async () => {
    const tree = await readGitTree(repo, { fetchRemote: true });
    assert.equal(tree.defaultBranch, 'main');
    assert.equal(tree.current, 'main');
    assert.equal(tree.hasRemote, true);
    assert.equal(tree.remoteError, undefined);
    assert.ok(tree.defaultBranchCommits.includes(mainSha));

    const main = row(tree, 'main');
    assert.equal(main.parent, null);
    assert.equal(main.current, true);
    assert.equal(main.dirty, 2);
    assert.equal(main.upstream, 'origin/main');
    assert.equal(main.aheadRemote, 2);
    assert.equal(main.pushed, false);

    /** @type {Array<[string, Partial<import('../lib/git/tree.mjs').BranchRow>]>} */
    const expected = [
      [
        'feature/a',
        {
          parent: 'main',
          ahead: 3,
          behind: 2,
          merged: false,
          upstream: 'origin/feature/a',
          aheadRemote: 1,
          pushed: false,
        },
      ],
      ['feature/done', { parent: 'main', ahead: 0, behind: 1, merged: true, upstream: null, pushed: false }],
      ['feature/fresh', { parent: 'main', ahead: 0, behind: 0, merged: false, baseCommit: mainSha }],
      ['old', { parent: 'main', ahead: 0, behind: 2, merged: true }],
      ['feature/b', { parent: 'feature/a', ahead: 0, behind: 0, merged: false, aheadDefault: 3, behindDefault: 2 }],
      ['feature/w', { parent: 'main', dirty: 1, current: false }],
    ];
    for (const [name, fields] of expected) {
      const branch = row(tree, name);
      for (const [key, value] of Object.entries(fields)) assert.deepEqual(branch[key], value, `${name}.${key}`);
      assert.match(branch.sha, /^[0-9a-f]{40}$/);
      assert.ok(branch.sha.startsWith(branch.shortSha));
      assert.ok(branch.subject.length > 0);
      assert.ok(!Number.isNaN(Date.parse(branch.date)));
    }

    const remoteOnly = tree.remoteBranches.find((branch) => branch.name === 'feature/remote');
    assert.ok(remoteOnly);
    assert.equal(remoteOnly.local, false);
    assert.equal(remoteOnly.parent, 'main');
    assert.equal(remoteOnly.ahead, 1);
    const remoteA = tree.remoteBranches.find((branch) => branch.name === 'feature/a');
    assert.equal(remoteA?.local, true);
    assert.equal(tree.preview, undefined);
  });

  it('reports a remote it cannot read and still lists the branches', async () => {
    const lonely = await makeRepo(space.dir, 'lonely');
    await runGit(lonely, ['remote', 'add', 'origin', path.join(space.dir, 'missing.git')]);
    const tree = await readGitTree(lonely, { fetchRemote: true });
    assert.equal(tree.hasRemote, true);
    assert.match(tree.remoteError ?? '', /missing\.git/);
    assert.deepEqual(
      tree.branches.map((branch) => branch.name),
      ['main'],
    );
    assert.equal((await readGitTree(lonely)).remoteError, undefined);
  });

  it('refuses a folder that is not a repository', async () => {
    await assert.rejects(readGitTree(space.dir), { code: 'git-not-repository' });
    await assert.rejects(readGitTree(path.join(space.dir, 'nowhere')), { code: 'git-folder-missing' });
  });

  it('lays task worktrees out under the product folder and removes them', async () => {
    const location = await taskWorktreeLocation(repo, 'task-1', space.env);
    assert.equal(location.worktreePath, worktree);
    assert.ok(worktree.startsWith(path.join(space.dir, 'product', 'worktrees')));
    assert.equal(path.resolve(location.projectRoot, location.worktreeRelativePath), worktree);
    // the same place from inside the worktree itself
    assert.equal(await taskWorktreePath(worktree, 'task-1', space.env), worktree);
    assert.deepEqual(
      (await listTaskWorktrees(repo, space.env)).map((entry) => [entry.taskId, entry.branch]),
      [['task-1', 'feature/w']],
    );

    await assert.rejects(cleanupTaskWorktree(repo, 'task-1', { env: space.env }), { code: 'git-worktree-dirty' });
    assert.deepEqual(await cleanupTaskWorktree(repo, 'task-1', { force: true, env: space.env }), {
      removed: true,
      worktreePath: worktree,
    });
    assert.deepEqual(await listTaskWorktrees(repo, space.env), []);
    assert.equal((await cleanupTaskWorktree(repo, 'task-1', { env: space.env })).removed, false);
  });

  it('refuses task ids that could leave the worktrees folder', () => {
    for (const bad of ['', '../x', 'a/b', '-x', '..', 'a..b', '.hidden', 'a b', 'a\\b', 'x'.repeat(129)]) {
      assert.throws(() => checkedTaskId(bad), { code: 'git-invalid-input' }, bad);
    }
    assert.equal(checkedTaskId('0b9e6c1e-2f3a-4d5b-9c8d-7e6f5a4b3c2d'), '0b9e6c1e-2f3a-4d5b-9c8d-7e6f5a4b3c2d');
  });
});
