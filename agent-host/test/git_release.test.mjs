import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, it } from 'node:test';

import { withNewestSection } from '../lib/git/changelog.mjs';
import { flowFixture as fixture } from './git_flow_fixture.mjs';

/** @typedef {Awaited<ReturnType<typeof fixture>>} Fixture */
const release = (/** @type {Fixture} */ f, /** @type {Record<string, unknown>} */ params) =>
  f.call('gitProjectRelease', { branch: 'main', changelogEnabled: false, changelogTasks: [], ...params });

describe('releases', () => {
  it('previews, creates with the changelog, lists, details and publishes a release', async () => {
    const f = await fixture();
    const feature = await f.commit({ 'a.txt': 'a\n' }, 'feat: esportazione CSV');
    await f.commit({ 'b.txt': 'b\n' }, 'fix(api)!: nuovo formato delle date');
    const tasks = [{ headCommit: feature, taskNumber: 12 }];

    const preview = await release(f, { cwd: f.repo, action: 'preview', changelogTasks: tasks });
    assert.equal(preview.version, '0.1.0');
    assert.equal(preview.lastVersion, null);
    assert.equal(preview.lastRelease, null);
    assert.equal(preview.hasChanges, true);
    assert.equal(preview.head, await f.head('main'));
    assert.match(preview.notes, /^<!-- plinthwick:changelog:start -->\n### Breaking changes\n\n- nuovo formato/);
    assert.match(preview.notes, /### Added\n\n- esportazione CSV \([0-9a-f]{8}, #12\)/);

    const created = await release(f, {
      cwd: f.repo,
      action: 'create',
      version: '1.0.0',
      expectedHead: preview.head,
      changelogEnabled: true,
      changelogTasks: tasks,
    });
    assert.deepEqual(created, { tag: 'v1.0.0', version: '1.0.0', head: await f.head('main'), published: false });
    assert.notEqual(created.head, preview.head);
    assert.equal(await f.git(['log', '-1', '--format=%s|%an', 'main']), 'chore(release): 1.0.0|Ada Host');
    assert.match(
      await readFile(path.join(f.repo, 'CHANGELOG.md'), 'utf8'),
      /## 1\.0\.0 - \d{4}-\d\d-\d\d\n\n<!-- plinthwick/,
    );
    assert.equal(await f.status(), '');

    const history = await release(f, { cwd: f.repo, action: 'history', offset: null });
    assert.deepEqual(
      history.releases.map((/** @type {any} */ r) => [r.tag, r.version, r.head]),
      [['v1.0.0', '1.0.0', created.head]],
    );
    assert.equal(history.nextOffset, null);

    const details = await release(f, { cwd: f.repo, action: 'details', version: '1.0.0' });
    assert.equal(details.remoteStatus, 'local');
    assert.equal(details.fromTag, null);
    assert.equal(details.commitCount, 4);
    assert.deepEqual(details.files.sort(), ['CHANGELOG.md', 'README.md', 'a.txt', 'b.txt']);
    assert.match(details.notes, /#12/);

    const published = await release(f, {
      cwd: f.repo,
      action: 'publish',
      version: '1.0.0',
      expectedHead: created.head,
    });
    assert.deepEqual(published, { ...created, published: true });
    assert.equal(await f.head('v1.0.0^{commit}', f.bare), created.head);
    assert.equal(await f.head('main', f.bare), created.head);
    assert.equal((await release(f, { cwd: f.repo, action: 'details', version: '1.0.0' })).remoteStatus, 'published');

    const again = await release(f, { cwd: f.repo, action: 'preview' });
    assert.equal(again.hasChanges, false);
    assert.deepEqual(again.lastRelease, { head: created.head, tag: 'v1.0.0', version: '1.0.0', published: true });
  });

  it('tags without a release commit when no changelog is kept, and pushes the tag alone', async () => {
    const f = await fixture();
    await f.commit({ 'a.txt': 'a\n' }, 'first');
    const head = await f.head('main');
    await release(f, { cwd: f.repo, action: 'create', version: 'v0.1.0', expectedHead: head });
    assert.equal(await f.head('main'), head);
    await f.commit({ 'c.txt': 'c\n' }, 'feat: altro');
    const preview = await release(f, { cwd: f.repo, action: 'preview' });
    assert.equal(preview.version, '0.2.0');
    assert.equal(preview.lastVersion, '0.1.0');
    await release(f, { cwd: f.repo, action: 'create', version: '0.2.0', expectedHead: preview.head });
    const details = await release(f, { cwd: f.repo, action: 'details', version: '0.2.0' });
    assert.equal(details.fromTag, 'v0.1.0');
    assert.deepEqual(details.files, ['c.txt']);
    await release(f, { cwd: f.repo, action: 'pushTag', version: '0.2.0', expectedHead: details.head });
    assert.equal(await f.head('v0.2.0^{commit}', f.bare), details.head);
    assert.notEqual(await f.head('main', f.bare), details.head);
    assert.equal((await release(f, { cwd: f.repo, action: 'details', version: '0.1.0' })).remoteStatus, 'local');
  });

  it('refuses a version that is not three numbers, a stale head and a tag that exists', async () => {
    const f = await fixture({ remote: false });
    await f.commit({ 'a.txt': 'a\n' }, 'first');
    const head = await f.head('main');
    for (const version of ['01.2.3', '1.2', '1.2.3.4', '-1.0.0', '1.0.0 --force', '1.0.0..2', '', null]) {
      await assert.rejects(
        release(f, { cwd: f.repo, action: 'create', version, expectedHead: head }),
        /Versione non valida/,
      );
    }
    await assert.rejects(
      release(f, { cwd: f.repo, action: 'create', version: '1.0.0', expectedHead: 'abcdef12' }),
      /cambiato/,
    );
    await release(f, { cwd: f.repo, action: 'create', version: '1.0.0', expectedHead: head });
    await f.commit({ 'b.txt': 'b\n' }, 'second');
    await assert.rejects(release(f, { cwd: f.repo, action: 'create', version: '1.0.0' }), /esiste già/);
    assert.equal(await f.git(['tag', '--list']), 'v1.0.0');
    assert.equal((await release(f, { cwd: f.repo, action: 'details', version: '1.0.0' })).remoteStatus, 'no-remote');
    await assert.rejects(release(f, { cwd: f.repo, action: 'publish', version: '1.0.0' }), /Nessun remote origin/);
    await assert.rejects(release(f, { cwd: f.repo, action: 'explode' }), /sconosciuta/);
  });

  it('prepares the changelog on a plan branch checked out in its worktree', async () => {
    const f = await fixture({ remote: false });
    await f.branchWith('plan/p', { 'p.txt': 'p\n' }, 'feat: piano');
    const worktree = path.join(f.root, 'plan-p');
    await f.git(['worktree', 'add', '-q', worktree, 'plan/p']);
    const head = await f.head('plan/p');
    const result = await release(f, {
      cwd: f.repo,
      branch: 'plan/p',
      action: 'preparePlanChangelog',
      expectedHead: head,
      changelogEnabled: true,
    });
    assert.notEqual(result.head, head);
    assert.equal(await f.head('HEAD', worktree), result.head);
    assert.match(
      await readFile(path.join(worktree, 'CHANGELOG.md'), 'utf8'),
      /## Unreleased\n\n.*\n### Added\n\n- piano/,
    );
    assert.equal(await f.status(worktree), '');
    const unchanged = await release(f, {
      cwd: f.repo,
      branch: 'plan/p',
      action: 'preparePlanChangelog',
      expectedHead: result.head,
      changelogEnabled: true,
    });
    assert.equal(unchanged.head, result.head);
  });
});

describe('CHANGELOG.md sections', () => {
  const notes = '<!-- plinthwick:changelog:start -->\n### Added\n\n- new (abcdef12)\n<!-- plinthwick:changelog:end -->';
  const old = '<!-- plinthwick:changelog:start -->\n- old\n<!-- plinthwick:changelog:end -->';
  /** @type {Array<[string, string | null, string, string]>} */
  const cases = [
    ['a new file', null, '## Unreleased', `# Changelog\n\n## Unreleased\n\n${notes}\n`],
    [
      'before the older sections, after the title',
      '# Changelog\n\nIntro.\n\n## 1.0.0 - 2026-01-01\n\n- one\n',
      '## 1.1.0 - 2026-02-01',
      `# Changelog\n\nIntro.\n\n## 1.1.0 - 2026-02-01\n\n${notes}\n\n## 1.0.0 - 2026-01-01\n\n- one\n`,
    ],
    [
      'the generated part of "Unreleased", keeping what people wrote around it',
      `# Changelog\n\n## Unreleased\n\nWritten by hand.\n\n${old}\n\nAlso by hand.\n\n## 1.0.0\n`,
      '## 1.1.0 - 2026-02-01',
      `# Changelog\n\n## 1.1.0 - 2026-02-01\n\nWritten by hand.\n\n${notes}\n\nAlso by hand.\n\n## 1.0.0\n`,
    ],
  ];
  for (const [what, text, heading, expected] of cases) {
    it(`writes ${what}`, () => assert.equal(withNewestSection(text, heading, notes), expected));
  }
});
