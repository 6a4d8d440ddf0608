import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { gitOutput, runGit } from '../lib/git/run.mjs';

// Real repositories in a temporary folder: a project, and a bare repository
// beside it that serves as its remote.

export const git = (/** @type {string} */ cwd, /** @type {string[]} */ args) => gitOutput(cwd, args);

/** A scratch folder with a product folder inside; `done()` removes everything. */
export async function scratch() {
  const dir = await mkdtemp(path.join(tmpdir(), 'host-git-'));
  const env = { ...process.env, PLINTHWICK_HOME: path.join(dir, 'product') };
  return { dir, env, done: () => rm(dir, { recursive: true, force: true }) };
}

async function configure(/** @type {string} */ repo) {
  await runGit(repo, ['config', 'user.name', 'Test']);
  await runGit(repo, ['config', 'user.email', 'test@example.invalid']);
  await runGit(repo, ['config', 'commit.gpgsign', 'false']);
}

/** A repository on "main" with one commit. */
export async function makeRepo(/** @type {string} */ dir, name = 'project') {
  const repo = path.join(dir, name);
  await mkdir(repo, { recursive: true });
  await runGit(repo, ['init', '-q', '-b', 'main']);
  await configure(repo);
  await commitFile(repo, 'README.md', 'hello\n', 'first');
  return repo;
}

/** A bare repository set as "origin" of `repo`, with main pushed to it. */
export async function addBareRemote(/** @type {string} */ dir, /** @type {string} */ repo) {
  const bare = path.join(dir, 'remote.git');
  await runGit(dir, ['init', '-q', '--bare', '-b', 'main', bare]);
  await runGit(repo, ['remote', 'add', 'origin', bare]);
  await runGit(repo, ['push', '-q', '-u', 'origin', 'main']);
  await runGit(repo, ['remote', 'set-head', 'origin', 'main']);
  return bare;
}

/** A second clone of the bare remote, as another computer would have it. */
export async function cloneOf(/** @type {string} */ dir, /** @type {string} */ bare, name = 'other') {
  const clone = path.join(dir, name);
  await runGit(dir, ['clone', '-q', bare, clone]);
  await configure(clone);
  return clone;
}

export async function commitFile(
  /** @type {string} */ repo,
  /** @type {string} */ file,
  /** @type {string | Buffer} */ content,
  message = `change ${file}`,
) {
  await mkdir(path.dirname(path.join(repo, file)), { recursive: true });
  await writeFile(path.join(repo, file), content);
  await runGit(repo, ['add', '--', file]);
  await runGit(repo, ['commit', '-q', '-m', message]);
  return git(repo, ['rev-parse', 'HEAD']);
}
