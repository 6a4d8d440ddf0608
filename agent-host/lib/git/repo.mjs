import { stat } from 'node:fs/promises';
import path from 'node:path';

import { checkedBranchName, isCommitId } from './refs.mjs';
import { GitError, gitOutput, NETWORK_TIMEOUT_MS, runGit } from './run.mjs';

// Facts about one repository that every git method needs: where it lives,
// which remote it talks to, how a name the user gave becomes a commit.

/**
 * Goes before the commands that only look (status, diff): git then never
 * takes the index lock to save its refreshed copy, so the host's polling
 * cannot make the user's own git commands fail with "index.lock exists".
 */
export const LOOK_ONLY = '--no-optional-locks';

/** An error of a git operation the host decided itself, with a stable code. */
export function operationError(/** @type {string} */ message, /** @type {string} */ code) {
  return new GitError(message, { code, args: [] });
}

/** Refuses a folder that does not exist (git would only say it cannot start). */
export async function existingFolder(/** @type {string} */ cwd) {
  const info = await stat(cwd).catch(() => null);
  if (!info?.isDirectory()) throw operationError(`La cartella non esiste: ${cwd}`, 'git-folder-missing');
  return cwd;
}

/**
 * The top folder of the working tree that holds `cwd`.
 * @param {string} cwd
 */
export async function repositoryRoot(cwd) {
  await existingFolder(cwd);
  const { code, stdout, stderr } = await runGit(cwd, ['rev-parse', '--show-toplevel'], { allowFailure: true });
  if (code !== 0) {
    const why = stderr.trim();
    if (/not a git repository/i.test(why) || why === '') {
      throw operationError(`La cartella non è un repository Git: ${cwd}`, 'git-not-repository');
    }
    throw operationError(why, 'git-failed');
  }
  return stdout.trim();
}

/**
 * The main working tree of the repository (the user's own checkout), also
 * when `cwd` is one of its linked worktrees.
 * @param {string} cwd
 */
export async function mainRepositoryRoot(cwd) {
  const commonDir = await gitOutput(cwd, ['rev-parse', '--path-format=absolute', '--git-common-dir']);
  return path.basename(commonDir) === '.git' ? path.dirname(commonDir) : commonDir;
}

/**
 * The remote the host reads and pushes: "origin" when it exists, else the
 * only one, else the first in name order; null without remotes.
 * @param {string[]} remotes
 */
export function pickRemote(remotes) {
  if (remotes.length === 0) return null;
  if (remotes.includes('origin')) return 'origin';
  return [...remotes].sort()[0];
}

export async function primaryRemote(/** @type {string} */ cwd) {
  const out = await gitOutput(cwd, ['remote']);
  return pickRemote(out.split('\n').filter(Boolean));
}

/**
 * Fetches the remote, pruning branches deleted there. Resolves with null, or
 * with git's own text when the remote could not be read.
 * @param {string} cwd
 * @param {string} remote
 * @returns {Promise<string | null>}
 */
export async function fetchRemote(cwd, remote) {
  try {
    await runGit(cwd, ['fetch', '--prune', '--quiet', '--', remote], { timeoutMs: NETWORK_TIMEOUT_MS });
    return null;
  } catch (error) {
    return /** @type {Error} */ (error).message;
  }
}

/**
 * The commit id a full ref points to, or null when it does not exist.
 * @param {string} cwd
 * @param {string} ref
 */
export async function refCommit(cwd, ref) {
  const { code, stdout } = await runGit(
    cwd,
    ['rev-parse', '--verify', '--quiet', '--end-of-options', `${ref}^{commit}`],
    {
      allowFailure: true,
    },
  );
  return code === 0 ? stdout.trim() : null;
}

/**
 * Resolves a branch name a request gives: the local branch, else the branch
 * of that name on the remote, else (when allowed and it looks like one) a
 * commit id. Null when none exists.
 * @param {string} cwd
 * @param {string} name
 * @param {{ remote?: string | null, allowCommit?: boolean }} [options]
 * @returns {Promise<{ ref: string, sha: string, local: boolean } | null>}
 */
export async function resolveBranch(cwd, name, { remote = null, allowCommit = false } = {}) {
  const local = await refCommit(cwd, `refs/heads/${name}`);
  if (local) return { ref: `refs/heads/${name}`, sha: local, local: true };
  if (remote) {
    const remoteSha = await refCommit(cwd, `refs/remotes/${remote}/${name}`);
    if (remoteSha) return { ref: `refs/remotes/${remote}/${name}`, sha: remoteSha, local: false };
  }
  if (allowCommit && isCommitId(name)) {
    const sha = await refCommit(cwd, name);
    if (sha) return { ref: sha, sha, local: false };
  }
  return null;
}

/** A branch or commit the request names, checked: a valid branch name or a commit id. */
export function checkedBranchOrCommit(/** @type {unknown} */ value, what = 'branch') {
  if (isCommitId(value)) return /** @type {string} */ (value);
  return checkedBranchName(value, what);
}

/**
 * The number of changed files of a working tree (tracked changes and
 * untracked files, each file once).
 * @param {string} worktree
 */
export async function changedFileCount(worktree) {
  const { stdout } = await runGit(worktree, [LOOK_ONLY, 'status', '--porcelain=v1', '-z', '--untracked-files=all']);
  let count = 0;
  const parts = stdout.split('\0');
  for (let i = 0; i < parts.length; i += 1) {
    if (!parts[i]) continue;
    count += 1;
    // a rename or copy carries its old path as the next field
    if (/[RC]/.test(parts[i].slice(0, 2))) i += 1;
  }
  return count;
}

/**
 * Runs `task` over `items` with at most `limit` at a time, keeping order.
 * @template T, R
 * @param {T[]} items
 * @param {number} limit
 * @param {(item: T) => Promise<R>} task
 * @returns {Promise<R[]>}
 */
export async function mapLimited(items, limit, task) {
  /** @type {R[]} */
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next;
      next += 1;
      results[index] = await task(items[index]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}
