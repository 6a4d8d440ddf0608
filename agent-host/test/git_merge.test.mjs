import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { cloneOf } from './git_fixture.mjs';
import { flowFixture as fixture } from './git_flow_fixture.mjs';

/** @typedef {Awaited<ReturnType<typeof fixture>>} Fixture */
const merge = (/** @type {Fixture} */ f, /** @type {Record<string, unknown>} */ params) =>
  f.call('gitMergeBranches', { ...params });

describe('merging branches', () => {
  it('fast-forwards the target, and the checkout that shows it follows', async () => {
    const f = await fixture();
    const tip = await f.branchWith('feature/a', { 'a.txt': 'a\n' });
    const outcome = await merge(f, { cwd: f.repo, source: 'feature/a', target: 'main' });
    assert.deepEqual(outcome.mergeResult, { sourceCommit: tip, targetBranch: 'main', targetCommit: tip });
    assert.equal(outcome.defaultBranch, 'main');
    assert.deepEqual(outcome.operationWarnings, []);
    assert.ok(Array.isArray(outcome.branches));
    assert.equal(await f.head('main'), tip);
    assert.equal(await readFile(path.join(f.repo, 'a.txt'), 'utf8'), 'a\n');
    assert.equal(await f.status(), '');
  });

  it('makes a merge commit with the project’s author when both sides moved', async () => {
    const f = await fixture();
    const tip = await f.branchWith('feature/b', { 'b.txt': 'b\n' });
    const mainTip = await f.commit({ 'm.txt': 'm\n' }, 'on main');
    const { mergeResult } = await merge(f, { cwd: f.repo, source: 'feature/b', target: 'main' });
    assert.equal(await f.head('main'), mergeResult.targetCommit);
    assert.equal(
      await f.git(['log', '-1', '--format=%P|%an <%ae>', 'main']),
      `${mainTip} ${tip}|Ada Host <ada@example.test>`,
    );
    assert.ok(existsSync(path.join(f.repo, 'b.txt')));
    assert.equal(await f.status(), '');
  });

  it('reports a conflict in git’s own words and leaves the repository as it was', async () => {
    const f = await fixture();
    await f.branchWith('feature/c', { 'README.md': 'theirs\n' });
    const before = await f.head('main');
    await f.commit({ 'README.md': 'ours\n' }, 'on main');
    const mainTip = await f.head('main');
    await assert.rejects(
      merge(f, { cwd: f.repo, source: 'feature/c', target: 'main' }),
      (/** @type {Error & { code?: string }} */ error) => {
        assert.match(error.message, /CONFLICT \(content\): Merge conflict in README\.md/);
        assert.match(error.message, /Automatic merge failed/);
        assert.equal(error.code, 'merge-conflict');
        return true;
      },
    );
    assert.notEqual(mainTip, before);
    assert.equal(await f.head('main'), mainTip);
    assert.equal(await f.status(), '');
    assert.equal(await readFile(path.join(f.repo, 'README.md'), 'utf8'), 'ours\n');
    assert.ok(!existsSync(path.join(f.repo, '.git', 'MERGE_HEAD')));
  });

  it('leaves the target alone when its checkout has local changes the merge would overwrite', async () => {
    const f = await fixture();
    await f.branchWith('feature/dirty', { 'README.md': 'theirs\n' });
    const mainTip = await f.head('main');
    await writeFile(path.join(f.repo, 'README.md'), 'unsaved\n');
    await assert.rejects(
      merge(f, { cwd: f.repo, source: 'feature/dirty', target: 'main' }),
      /non può essere aggiornato/,
    );
    assert.equal(await f.head('main'), mainTip);
    assert.equal(await readFile(path.join(f.repo, 'README.md'), 'utf8'), 'unsaved\n');
  });

  it('merges a column task up to its recorded head, and refuses a branch that lost it', async () => {
    const f = await fixture();
    await f.branchWith('feature/col', { 'c.txt': '1\n' });
    await f.branchWith('feature/other', { 'o.txt': 'o\n' });
    const other = await cloneOf(f.root, f.bare);
    await f.git(['push', '-q', 'origin', 'feature/col']);
    await f.git(['fetch', '-q', 'origin', 'feature/col'], other);
    await f.git(['switch', '-q', 'feature/col'], other);
    const reviewed = await f.commit({ 'c.txt': '2\n' }, 'remote run', other);
    await f.git(['push', '-q', 'origin', 'feature/col'], other);
    await f.git(['fetch', '-q', 'origin']);

    const columnMerge = { sourceCommit: reviewed };
    const { mergeResult } = await merge(f, { cwd: f.repo, source: 'feature/col', target: 'main', columnMerge });
    assert.equal(mergeResult.sourceCommit, reviewed);
    assert.equal(await f.head('main'), reviewed);

    await assert.rejects(
      merge(f, { cwd: f.repo, source: 'feature/other', target: 'main', columnMerge }),
      /non contiene più il commit della task/,
    );
  });

  it('refuses a branch another change moved past the expected heads', async () => {
    const f = await fixture();
    const first = await f.branchWith('feature/d', { 'd.txt': '1\n' });
    await f.git(['switch', '-q', 'feature/d']);
    await f.commit({ 'd.txt': '2\n' }, 'later');
    await f.git(['switch', '-q', 'main']);
    const mainTip = await f.head('main');
    for (const expectedHeads of [{ source: first }, { source: first, verifyDeliveryTree: true }, { target: first }]) {
      await assert.rejects(
        merge(f, { cwd: f.repo, source: 'feature/d', target: 'main', expectedHeads }),
        /Unione annullata/,
      );
    }
    assert.equal(await f.head('main'), mainTip);
  });

  it('accepts a delivery whose files are unchanged, and a base merge already resolved on the target', async () => {
    const f = await fixture();
    const delivered = await f.branchWith('feature/e', { 'e.txt': 'e\n' });
    await f.git(['switch', '-q', 'feature/e']);
    await f.git(['commit', '-q', '--allow-empty', '-m', 'empty follow-up']);
    await f.git(['switch', '-q', 'main']);
    const { mergeResult } = await merge(f, {
      cwd: f.repo,
      source: 'feature/e',
      target: 'main',
      expectedHeads: { source: delivered, verifyDeliveryTree: true },
    });
    assert.equal(mergeResult.targetCommit, await f.head('feature/e'));

    // the plan branch took main in by hand after a conflict; the base merge then finds nothing to do
    const planStart = await f.branchWith('plan/x', { 'p.txt': 'p\n' });
    await f.commit({ 'q.txt': 'q\n' }, 'main moves');
    const mainTip = await f.head('main');
    await f.git(['switch', '-q', 'plan/x']);
    await f.git(['merge', '-q', '--no-edit', 'main']);
    await f.git(['switch', '-q', 'main']);
    const resolved = await f.head('plan/x');
    const base = await merge(f, {
      cwd: f.repo,
      source: 'main',
      target: 'plan/x',
      expectedHeads: { source: mainTip, target: planStart, acceptResolvedBaseMerge: true },
    });
    assert.deepEqual(base.mergeResult, { sourceCommit: mainTip, targetBranch: 'plan/x', targetCommit: resolved });
    await assert.rejects(
      merge(f, {
        cwd: f.repo,
        source: 'main',
        target: 'plan/x',
        expectedHeads: { source: mainTip, target: planStart },
      }),
      /Unione annullata/,
    );
  });

  it('deletes the source with its clean task worktree and pushes the target to the remote', async () => {
    const f = await fixture();
    const tip = await f.branchWith('feature/f', { 'f.txt': 'f\n' });
    const worktree = path.join(f.root, 'task-f');
    await f.git(['worktree', 'add', '-q', worktree, 'feature/f']);
    const outcome = await merge(f, {
      cwd: f.repo,
      source: 'feature/f',
      target: 'main',
      deleteSource: true,
      pushTarget: true,
    });
    assert.deepEqual(outcome.operationWarnings, []);
    assert.equal(await f.git(['branch', '--list', 'feature/f']), '');
    assert.ok(!existsSync(worktree));
    assert.equal(await f.head('main', f.bare), tip);
    assert.ok(!outcome.branches.some((/** @type {{ name: string }} */ row) => row.name === 'feature/f'));
  });

  it('deletes the remote source once the remote target holds it, and only then', async () => {
    const f = await fixture();
    const remoteBranches = () => f.git(['for-each-ref', '--format=%(refname:short)', 'refs/heads/'], f.bare);
    for (const branch of ['feature/kept', 'feature/gone']) {
      await f.branchWith(branch, { [`${branch.slice(8)}.txt`]: 'x\n' });
      await f.git(['push', '-q', 'origin', branch]);
    }
    const unpublished = await merge(f, { cwd: f.repo, source: 'feature/kept', target: 'main', deleteSource: true });
    assert.deepEqual(unpublished.operationWarnings, [
      'Il branch feature/kept resta su origin finché main non vi è pubblicato.',
    ]);
    const published = await merge(f, {
      cwd: f.repo,
      source: 'feature/gone',
      target: 'main',
      deleteSource: true,
      pushTarget: true,
    });
    assert.deepEqual(published.operationWarnings, []);
    assert.deepEqual((await remoteBranches()).split('\n').sort(), ['feature/kept', 'main']);
    assert.equal(await f.git(['branch', '--list', 'feature/gone']), '');
  });

  it('merges into and deletes branches whose worktree folder was removed by hand', async () => {
    const f = await fixture({ remote: false });
    const tip = await f.branchWith('feature/lost', { 'l.txt': 'l\n' });
    await f.git(['branch', 'plan/lost', 'main']);
    for (const [branch, folder] of [
      ['feature/lost', 'lost-source'],
      ['plan/lost', 'lost-target'],
    ]) {
      await f.git(['worktree', 'add', '-q', path.join(f.root, folder), branch]);
      await rm(path.join(f.root, folder), { recursive: true, force: true });
    }
    const { mergeResult } = await merge(f, {
      cwd: f.repo,
      source: 'feature/lost',
      target: 'plan/lost',
      deleteSource: true,
    });
    assert.equal(mergeResult.targetCommit, tip);
    assert.equal(await f.head('plan/lost'), tip);
    assert.equal(await f.git(['branch', '--list', 'feature/lost']), '');
  });

  it('keeps a source whose worktree has unsaved work, and says so', async () => {
    const f = await fixture({ remote: false });
    await f.branchWith('feature/g', { 'g.txt': 'g\n' });
    const worktree = path.join(f.root, 'task-g');
    await f.git(['worktree', 'add', '-q', worktree, 'feature/g']);
    await writeFile(path.join(worktree, 'wip.txt'), 'wip\n');
    const outcome = await merge(f, {
      cwd: f.repo,
      source: 'feature/g',
      target: 'main',
      deleteSource: true,
      pushTarget: true,
    });
    assert.equal(outcome.operationWarnings.length, 2);
    assert.match(outcome.operationWarnings[0], /modifiche non salvate/);
    assert.match(outcome.operationWarnings[1], /Nessun remote origin/);
    assert.notEqual(await f.git(['branch', '--list', 'feature/g']), '');
  });

  it('writes the changelog on the changelog branch, with the task numbers of their head commits', async () => {
    const f = await fixture();
    const tip = await f.branchWith('feature/h', { 'h.txt': 'h\n' }, 'feat(ui): esporta CSV');
    const { mergeResult } = await merge(f, {
      cwd: f.repo,
      source: 'feature/h',
      target: 'main',
      changelogBranch: 'main',
      changelogTasks: [{ headCommit: tip, taskNumber: 7 }],
    });
    assert.notEqual(mergeResult.targetCommit, tip);
    assert.equal(await f.head('main'), mergeResult.targetCommit);
    const changelog = await readFile(path.join(f.repo, 'CHANGELOG.md'), 'utf8');
    assert.match(
      changelog,
      /## Unreleased\n\n<!-- plinthwick:changelog:start -->\n### Added\n\n- esporta CSV \([0-9a-f]{8}, #7\)/,
    );
    assert.match(changelog, /<!-- plinthwick:changelog:end -->/);
    assert.equal(await f.status(), '');
  });

  it('refuses ref names git could read as something else, before touching anything', async () => {
    const f = await fixture();
    const mainTip = await f.head('main');
    for (const name of ['-x', '--force', 'a..b', 'a@{1}', 'with space', 'feature/x.lock']) {
      await assert.rejects(merge(f, { cwd: f.repo, source: name, target: 'main' }), /non valido/, name);
      await assert.rejects(merge(f, { cwd: f.repo, source: 'main', target: name }), /non valido/, name);
    }
    await assert.rejects(merge(f, { cwd: 'relative/folder', source: 'a', target: 'main' }), /Cartella non valida/);
    assert.equal(await f.head('main'), mainTip);
  });
});
