import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { readGitTree } from '../lib/git/tree.mjs';
import { cloneOf } from './git_fixture.mjs';
import { flowFixture as fixture } from './git_flow_fixture.mjs';

/** @typedef {Awaited<ReturnType<typeof fixture>>} Fixture */
const prepare = (/** @type {Fixture} */ f, /** @type {Record<string, unknown>} */ params) =>
  f.call('gitPrepareTaskBranch', {
    cwd: f.repo,
    baseBranch: 'main',
    isolated: false,
    requireExisting: false,
    taskHeadCommit: null,
    dependencyBranches: [],
    allowConflictResolution: false,
    dependencyResolution: null,
    ...params,
  });

describe('preparing a task branch', () => {
  it('creates the branch and its worktree outside the project, then finds them again', async () => {
    const f = await fixture();
    const mainHead = await f.head('main');
    const first = await prepare(f, { branchName: 'feature/login-1234abcd', taskId: 'task-1' });
    assert.equal(first.branch, 'feature/login-1234abcd');
    assert.equal(first.baseBranch, 'main');
    assert.equal(first.baseCommit, mainHead);
    assert.equal(first.head, mainHead);
    assert.equal(first.created, true);
    assert.equal(first.startPointContained, true);
    assert.equal(first.dependencyConflict, null);
    assert.ok(!first.worktreePath.startsWith(f.repo + path.sep));
    assert.equal(path.resolve(f.repo, first.worktreeRelativePath), first.worktreePath);
    assert.equal(await f.git(['symbolic-ref', '--short', 'HEAD'], first.worktreePath), 'feature/login-1234abcd');
    assert.equal(await f.git(['symbolic-ref', '--short', 'HEAD']), 'main');

    await f.commit({ 'work.txt': 'w\n' }, 'task work', first.worktreePath);
    const again = await prepare(f, { branchName: 'feature/login-1234abcd', taskId: 'task-1', requireExisting: true });
    assert.equal(again.created, false);
    assert.equal(again.worktreePath, first.worktreePath);
    assert.equal(again.baseCommit, mainHead);
    assert.equal(again.startPointContained, true);

    const { branches } = await readGitTree(f.repo);
    assert.equal(branches.find((row) => row.name === 'feature/login-1234abcd')?.parent, 'main');
  });

  it('answers whether an existing branch still starts from its base, and follows the task’s newer head', async () => {
    const f = await fixture();
    const old = await f.branchWith('feature/old-1', { 'o.txt': 'o\n' });
    await f.commit({ 'later.txt': 'l\n' }, 'main moves on');
    const stale = await prepare(f, { branchName: 'feature/old-1', taskId: 'task-12' });
    assert.equal(stale.created, false);
    assert.equal(stale.startPointContained, false);

    // a run elsewhere went on from the task's head; the commit is here, the branch is behind
    const newer = await f.commit({ 'n.txt': 'n\n' }, 'newer', stale.worktreePath);
    await f.git(['reset', '-q', '--hard', old], stale.worktreePath);
    const followed = await prepare(f, { branchName: 'feature/old-1', taskId: 'task-12', taskHeadCommit: newer });
    assert.equal(followed.head, newer);
    await f.git(['reset', '-q', '--hard', 'main'], stale.worktreePath);
    await assert.rejects(
      prepare(f, { branchName: 'feature/old-1', taskId: 'task-12', taskHeadCommit: newer }),
      /non contiene più/,
    );
  });

  it('refuses a required branch that is gone, and brings a merged one back at the task’s head', async () => {
    const f = await fixture();
    await assert.rejects(
      prepare(f, { branchName: 'feature/gone-1', taskId: 'task-2', requireExisting: true }),
      /non esiste più/,
    );
    const head = await f.branchWith('feature/merged-1', { 'm.txt': 'm\n' });
    await f.git(['branch', '-D', 'feature/merged-1']);
    const back = await prepare(f, {
      branchName: 'feature/merged-1',
      taskId: 'task-3',
      requireExisting: true,
      taskHeadCommit: head,
    });
    assert.equal(back.head, head);
    assert.ok(existsSync(path.join(back.worktreePath, 'm.txt')));
  });

  it('merges the dependency branches in, in order, with real merges', async () => {
    const f = await fixture();
    const dep = await f.branchWith('feature/dep-a', { 'a.txt': 'a\n' });
    await f.branchWith('feature/dep-b', { 'b.txt': 'b\n' });
    const prepared = await prepare(f, {
      branchName: 'feature/uses-deps',
      taskId: 'task-4',
      dependencyBranches: [
        { branch: 'feature/dep-a', headCommit: dep },
        { branch: 'feature/dep-b', headCommit: null },
      ],
    });
    assert.equal(prepared.dependencyConflict, null);
    assert.ok(existsSync(path.join(prepared.worktreePath, 'a.txt')));
    assert.ok(existsSync(path.join(prepared.worktreePath, 'b.txt')));
    const merges = await f.git(['log', '--merges', '--format=%s|%an', 'feature/uses-deps']);
    assert.equal(merges, "Merge dependency 'feature/dep-b'|Ada Host\nMerge dependency 'feature/dep-a'|Ada Host");
    await assert.rejects(
      prepare(f, { branchName: 'feature/x', taskId: 'task-5', dependencyBranches: [{ branch: 'feature/none' }] }),
      /non è disponibile/,
    );
  });

  it('reports a dependency conflict, leaves the worktree clean, and verifies the resolution', async () => {
    const f = await fixture();
    const dep = await f.branchWith('feature/dep-c', { 'README.md': 'dependency\n' });
    const base = { branchName: 'feature/clash', taskId: 'task-6' };
    const first = await prepare(f, base);
    const original = await f.commit({ 'README.md': 'task\n' }, 'task edit', first.worktreePath);
    const dependencyBranches = [{ branch: 'feature/dep-c', headCommit: null }];

    await assert.rejects(prepare(f, { ...base, requireExisting: true, dependencyBranches }), /CONFLICT \(content\)/);
    const { dependencyConflict } = await prepare(f, {
      ...base,
      requireExisting: true,
      dependencyBranches,
      allowConflictResolution: true,
    });
    assert.deepEqual(dependencyConflict, {
      branch: 'feature/dep-c',
      dependencies: [{ branch: 'feature/dep-c', sha: dep }],
      files: ['README.md'],
      originalHead: original,
      verificationError: null,
    });
    assert.equal(await f.status(first.worktreePath), '');
    assert.equal(await f.head('HEAD', first.worktreePath), original);

    const unresolved = await prepare(f, {
      ...base,
      requireExisting: true,
      dependencyBranches,
      dependencyResolution: dependencyConflict,
    });
    assert.match(unresolved.dependencyConflict.verificationError, /non è integrato/);

    // the agent resolves it in the worktree, as the prompt asks
    await f.git(['merge', '-q', dep], first.worktreePath).catch(() => {});
    await writeFile(path.join(first.worktreePath, 'README.md'), 'task and dependency\n');
    await f.git(['commit', '-q', '-am', 'resolve'], first.worktreePath);
    const resolved = await prepare(f, {
      ...base,
      requireExisting: true,
      dependencyBranches,
      dependencyResolution: dependencyConflict,
    });
    assert.equal(resolved.dependencyConflict, null);
    assert.ok(resolved.resolutionChecks.length > 0);
  });

  it('starts an empty repository with a first empty commit', async () => {
    const f = await fixture({ remote: false });
    const empty = path.join(f.root, 'empty');
    await f.git(['init', '-q', '-b', 'main', empty], f.root);
    const prepared = await prepare(f, { cwd: empty, branchName: 'feature/first', taskId: 'task-7' });
    assert.equal(prepared.baseCommit, null);
    assert.match(prepared.initialEmptyHead, /^[0-9a-f]{40}$/);
    assert.equal(prepared.head, prepared.initialEmptyHead);
    assert.equal(await f.head('main', empty), prepared.initialEmptyHead);
  });

  it('refuses names and ids that could leave their place', async () => {
    const f = await fixture();
    for (const branchName of ['-x', 'a..b', 'a@{1}', 'with space']) {
      await assert.rejects(prepare(f, { branchName, taskId: 'task-8' }), /non valido/, branchName);
    }
    await assert.rejects(prepare(f, { branchName: 'feature/ok', taskId: '../../etc' }), /non valido/);
    await assert.rejects(prepare(f, { branchName: 'feature/ok', taskId: 't', baseBranch: '--orphan' }), /non valido/);
    assert.equal(await f.git(['branch', '--list', 'feature/ok']), '');
  });
});

describe('finishing and syncing a task branch', () => {
  it('commits what the run left with the project’s author, and nothing when there is nothing', async () => {
    const f = await fixture();
    const { worktreePath } = await prepare(f, { branchName: 'feature/finish', taskId: 'task-9' });
    await writeFile(path.join(worktreePath, 'new.txt'), 'new\n');
    const finish = (/** @type {string} */ commitMessage) =>
      f.call('gitFinishTaskBranch', { cwd: worktreePath, baseBranch: 'main', commitMessage, isolated: false });
    const done = await finish('feat: nuova pagina');
    assert.equal(done.committed, true);
    assert.equal(done.branch, 'feature/finish');
    assert.equal(done.sha, await f.head('feature/finish'));
    assert.equal(await f.git(['log', '-1', '--format=%s|%an', 'feature/finish']), 'feat: nuova pagina|Ada Host');
    assert.equal(await f.status(worktreePath), '');
    assert.deepEqual(await finish('feat: nuova pagina'), { committed: false, sha: done.sha, branch: 'feature/finish' });
    await assert.rejects(finish('  '), /messaggio/);
  });

  it('runs the project’s hooks for its owner, and none for a teammate’s isolated run', async () => {
    const f = await fixture({ remote: false });
    const hooks = path.join(f.root, 'hooks');
    await mkdir(hooks);
    await writeFile(path.join(hooks, 'pre-commit'), '#!/bin/sh\necho "hook refused" >&2\nexit 1\n', { mode: 0o755 });
    await f.git(['config', 'core.hooksPath', hooks]);
    const { worktreePath } = await prepare(f, { branchName: 'feature/hooked', taskId: 'task-11' });
    await writeFile(path.join(worktreePath, 'x.txt'), 'x\n');
    const finish = (/** @type {boolean} */ isolated) =>
      f.call('gitFinishTaskBranch', { cwd: worktreePath, baseBranch: 'main', commitMessage: 'work', isolated });
    await assert.rejects(finish(false), /hook refused/);
    assert.equal((await finish(true)).committed, true);
  });

  it('pulls a task branch another computer pushed, and keeps local changes ("dirty")', async () => {
    const f = await fixture();
    const other = await cloneOf(f.root, f.bare);
    const sync = () =>
      f.call('gitSyncPushedTaskBranch', { cwd: f.repo, branchName: 'feature/remote', taskId: 'task-10' });
    await f.git(['switch', '-q', '-c', 'feature/remote'], other);
    const pushedFirst = await f.commit({ 'r.txt': '1\n' }, 'remote run', other);
    await f.git(['push', '-q', 'origin', 'feature/remote'], other);

    assert.deepEqual(await sync(), { pulled: true, reason: null });
    assert.equal(await f.head('feature/remote'), pushedFirst);
    assert.deepEqual(await sync(), { pulled: false, reason: 'up-to-date' });

    const { worktreePath } = await prepare(f, {
      branchName: 'feature/remote',
      taskId: 'task-10',
      requireExisting: true,
    });
    const pushedSecond = await f.commit({ 'r.txt': '2\n' }, 'second run', other);
    await f.git(['push', '-q', 'origin', 'feature/remote'], other);
    await writeFile(path.join(worktreePath, 'local.txt'), 'mine\n');
    assert.deepEqual(await sync(), { pulled: false, reason: 'dirty' });
    assert.equal(await f.head('feature/remote'), pushedFirst);

    await f.git(['clean', '-fdq'], worktreePath);
    assert.deepEqual(await sync(), { pulled: true, reason: null });
    assert.equal(await f.head('HEAD', worktreePath), pushedSecond);
    assert.equal(await readFile(path.join(worktreePath, 'r.txt'), 'utf8'), '2\n');
    await assert.rejects(
      f.call('gitSyncPushedTaskBranch', { cwd: f.repo, branchName: '-x', taskId: 't' }),
      /non valido/,
    );
  });
});
