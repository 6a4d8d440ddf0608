import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after } from 'node:test';

import { createHost } from '../lib/host.mjs';
import { addBareRemote, git, makeRepo, scratch } from './git_fixture.mjs';

// One project for the flow tests: "main" with one commit, a bare "origin"
// beside it, a product folder of its own (where the task worktrees go) and a
// host that calls the methods as the application does, with the project's
// author.

export const AUTHOR = { authorName: 'Ada Host', authorEmail: 'ada@example.test' };

/** @type {Array<() => Promise<void>>} */
const removals = [];
after(() => Promise.all(removals.map((remove) => remove())));

export async function flowFixture({ remote = true } = {}) {
  const place = await scratch();
  removals.push(place.done);
  const repo = await makeRepo(place.dir);
  const bare = remote ? await addBareRemote(place.dir, repo) : '';
  const host = createHost({ emit: () => {}, writeLog: () => true, env: place.env });
  const run = (/** @type {string[]} */ args, cwd = repo) => git(cwd, args);
  /** Writes files in `cwd` and commits them; answers the new commit. */
  const commit = async (/** @type {Record<string, string>} */ files, message = 'change', cwd = repo) => {
    for (const [file, content] of Object.entries(files)) await writeFile(path.join(cwd, file), content);
    await run(['add', '-A'], cwd);
    await run(['commit', '-q', '-m', message], cwd);
    return run(['rev-parse', 'HEAD'], cwd);
  };
  return {
    root: place.dir,
    repo,
    bare,
    git: run,
    commit,
    /** A branch off `base` with one commit of `files`, made without leaving main. */
    async branchWith(
      /** @type {string} */ branch,
      /** @type {Record<string, string>} */ files,
      message = `feat: ${branch}`,
      base = 'main',
    ) {
      await run(['switch', '-q', '-c', branch, base]);
      const sha = await commit(files, message);
      await run(['switch', '-q', 'main']);
      return sha;
    },
    head: (/** @type {string} */ ref, cwd = repo) => run(['rev-parse', ref], cwd),
    status: (cwd = repo) => run(['status', '--porcelain'], cwd),
    call: (/** @type {string} */ method, /** @type {Record<string, unknown>} */ params) =>
      host.call(method, { ...AUTHOR, ...params }),
  };
}
