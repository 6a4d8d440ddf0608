import { createHash } from 'node:crypto';
import { mkdir, realpath, rm } from 'node:fs/promises';
import path from 'node:path';

import { productDir } from '../settings.mjs';
import { GitInputError } from './refs.mjs';
import { changedFileCount, mainRepositoryRoot, operationError, repositoryRoot } from './repo.mjs';
import { runGit } from './run.mjs';

// Task worktrees live outside the project, under the product folder:
//   <product folder>/worktrees/<project folder name>-<hash of its path>/<task id>
// so the project's own tools (watchers, test runners, search) never see a
// second copy of the sources, and two projects with the same folder name
// never share a place. One worktree per task and repository.

/** A task id as the backend gives it; nothing that could leave its folder. */
export function checkedTaskId(/** @type {unknown} */ taskId) {
  if (typeof taskId !== 'string' || !/^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/.test(taskId) || taskId.includes('..')) {
    throw new GitInputError(`Identificativo della task non valido: ${String(taskId)}`);
  }
  return taskId;
}

/** The folder that holds every task worktree of this computer. */
export function worktreesRoot(env = process.env) {
  return path.join(productDir(env), 'worktrees');
}

/**
 * The folder of this repository's task worktrees.
 * @param {string} cwd the project folder or one of its worktrees
 * @param {NodeJS.ProcessEnv} [env]
 */
export async function repositoryWorktreesFolder(cwd, env = process.env) {
  const mainRoot = await realpath(await mainRepositoryRoot(cwd));
  // git records worktree paths with symbolic links resolved; so do we, to compare
  await mkdir(worktreesRoot(env), { recursive: true });
  const root = await realpath(worktreesRoot(env));
  const name =
    path
      .basename(mainRoot)
      .replace(/[^A-Za-z0-9._-]/g, '_')
      .replace(/^[.-]+/, '') || 'repo';
  const hash = createHash('sha256').update(mainRoot).digest('hex').slice(0, 12);
  return { mainRoot, folder: path.join(root, `${name}-${hash}`) };
}

/**
 * The absolute path of a task's worktree (whether or not it exists yet).
 * @param {string} cwd
 * @param {string} taskId
 * @param {NodeJS.ProcessEnv} [env]
 */
export async function taskWorktreePath(cwd, taskId, env = process.env) {
  const id = checkedTaskId(taskId);
  const { folder } = await repositoryWorktreesFolder(cwd, env);
  return path.join(folder, id);
}

/**
 * The task worktree's absolute path and its path relative to the project
 * folder (the main working tree).
 * @param {string} cwd
 * @param {string} taskId
 * @param {NodeJS.ProcessEnv} [env]
 */
export async function taskWorktreeLocation(cwd, taskId, env = process.env) {
  const id = checkedTaskId(taskId);
  const { mainRoot, folder } = await repositoryWorktreesFolder(cwd, env);
  const worktreePath = path.join(folder, id);
  return { worktreePath, worktreeRelativePath: path.relative(mainRoot, worktreePath), projectRoot: mainRoot };
}

/**
 * @typedef {object} Worktree
 * @property {string} path
 * @property {string | null} head
 * @property {string | null} branch short branch name, null when detached
 * @property {boolean} bare
 * @property {boolean} locked
 * @property {boolean} prunable
 */

/**
 * Every worktree of the repository, the main one first.
 * @param {string} cwd
 * @returns {Promise<Worktree[]>}
 */
export async function listWorktrees(cwd) {
  const { stdout } = await runGit(cwd, ['worktree', 'list', '--porcelain', '-z']);
  /** @type {Worktree[]} */
  const worktrees = [];
  /** @type {Worktree | null} */
  let entry = null;
  for (const field of stdout.split('\0')) {
    if (field === '') {
      if (entry) worktrees.push(entry);
      entry = null;
      continue;
    }
    const space = field.indexOf(' ');
    const key = space < 0 ? field : field.slice(0, space);
    const value = space < 0 ? '' : field.slice(space + 1);
    if (key === 'worktree') {
      entry = { path: value, head: null, branch: null, bare: false, locked: false, prunable: false };
    } else if (entry) {
      if (key === 'HEAD') entry.head = value;
      else if (key === 'branch') entry.branch = value.replace(/^refs\/heads\//, '');
      else if (key === 'bare') entry.bare = true;
      else if (key === 'locked') entry.locked = true;
      else if (key === 'prunable') entry.prunable = true;
    }
  }
  if (entry) worktrees.push(entry);
  return worktrees;
}

/** Whether `candidate` is a task worktree folder of this repository. */
export async function isTaskWorktree(/** @type {string} */ cwd, /** @type {string} */ candidate, env = process.env) {
  const { folder } = await repositoryWorktreesFolder(cwd, env);
  const resolved = await realpath(candidate).catch(() => path.resolve(candidate));
  return path.dirname(resolved) === folder;
}

/**
 * The task worktrees of this repository with the task each belongs to.
 * @param {string} cwd
 * @param {NodeJS.ProcessEnv} [env]
 */
export async function listTaskWorktrees(cwd, env = process.env) {
  const { folder } = await repositoryWorktreesFolder(cwd, env);
  const all = await listWorktrees(cwd);
  return all
    .filter((worktree) => path.dirname(worktree.path) === folder)
    .map((worktree) => ({ ...worktree, taskId: path.basename(worktree.path) }));
}

/** The worktree that has `branch` checked out, or null. */
export async function worktreeOfBranch(/** @type {string} */ cwd, /** @type {string} */ branch) {
  const all = await listWorktrees(cwd);
  return all.find((worktree) => worktree.branch === branch) ?? null;
}

/**
 * Removes one worktree of the repository. Without `force` a worktree with
 * uncommitted changes is refused with git's own text.
 * @param {string} cwd
 * @param {string} worktreePath
 * @param {{ force?: boolean }} [options]
 */
export async function removeWorktree(cwd, worktreePath, { force = false } = {}) {
  if (!force) {
    const dirty = await changedFileCount(worktreePath).catch(() => 0);
    if (dirty > 0) {
      throw operationError(
        `Il worktree ${worktreePath} ha ${dirty} file con modifiche non committate: non lo rimuovo.`,
        'git-worktree-dirty',
      );
    }
  }
  await runGit(cwd, ['worktree', 'remove', ...(force ? ['--force'] : []), '--', worktreePath]);
}

/**
 * Removes a task's worktree; nothing to do when the task has none. A folder
 * left behind without git knowing it (an interrupted run) is removed too,
 * but only with `force`.
 * @param {string} cwd
 * @param {string} taskId
 * @param {{ force?: boolean, env?: NodeJS.ProcessEnv }} [options]
 * @returns {Promise<{ removed: boolean, worktreePath: string }>}
 */
export async function cleanupTaskWorktree(cwd, taskId, { force = false, env = process.env } = {}) {
  await repositoryRoot(cwd);
  const worktreePath = await taskWorktreePath(cwd, taskId, env);
  const registered = (await listWorktrees(cwd)).find((worktree) => worktree.path === worktreePath);
  if (registered && !registered.prunable) {
    await removeWorktree(cwd, worktreePath, { force });
    return { removed: true, worktreePath };
  }
  await runGit(cwd, ['worktree', 'prune']);
  if (force) await rm(worktreePath, { recursive: true, force: true });
  return { removed: Boolean(registered), worktreePath };
}
