import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { operationError, refCommit } from './repo.mjs';
import { gitOutput, NETWORK_TIMEOUT_MS, runGit } from './run.mjs';
import { worktreeOfBranch } from './worktrees.mjs';

// The small git steps the task-branch, merge and release flows share. They
// work on refs and objects rather than on a checkout, so the folder a person
// has open is only touched where a branch it shows really moves.

/**
 * How one operation runs git (from `operationMode`): arguments before the
 * command and the author's environment.
 * @typedef {{ prefix: string[], env: Record<string, string> }} GitMode
 */

/** The head of the local branch `name`, or null when there is no such branch. */
export const branchHead = (/** @type {string} */ cwd, /** @type {string} */ name) =>
  refCommit(cwd, `refs/heads/${name}`);

/** Whether `ancestor` is reachable from `descendant` (or is it). */
export async function isAncestor(/** @type {string} */ cwd, /** @type {string} */ ancestor, descendant) {
  const { code } = await runGit(cwd, ['merge-base', '--is-ancestor', ancestor, descendant], { allowFailure: true });
  return code === 0;
}

/** Short form of a commit id for texts people read. */
export const shortId = (/** @type {string | null} */ sha) => (sha ? sha.slice(0, 8) : '');

/**
 * Moves `branch` from `from` to its descendant `to` (creates it when `from`
 * is null). Where the branch is checked out the move is a fast-forward inside
 * that worktree, so its files follow (and git refuses rather than overwrite
 * someone's local changes); elsewhere only the ref moves, and only if nobody
 * moved it meanwhile.
 * @param {string} cwd
 * @param {string} branch
 * @param {string | null} from
 * @param {string} to
 * @param {GitMode} mode
 */
export async function advanceBranch(cwd, branch, from, to, mode) {
  const worktree = from ? await worktreeOfBranch(cwd, branch) : null;
  // a worktree whose folder is gone (prunable) has no files to keep in step
  if (!worktree || worktree.prunable) {
    await runGit(cwd, [...mode.prefix, 'update-ref', '-m', 'plinthwick', `refs/heads/${branch}`, to, from ?? '']);
    return;
  }
  if (worktree.head !== from) {
    throw operationError(`Il branch ${branch} è cambiato durante l’operazione.`, 'git-branch-moved');
  }
  const result = await runGit(worktree.path, [...mode.prefix, 'merge', '--ff-only', '--no-edit', '--quiet', to], {
    allowFailure: true,
    env: mode.env,
  });
  if (result.code !== 0) {
    const reason = (result.stderr || result.stdout).trim();
    throw operationError(
      `Il branch ${branch} è aperto in ${worktree.path} e non può essere aggiornato: ${reason}`,
      'git-worktree-blocked',
    );
  }
}

/**
 * The head of the local branch once it holds the task's recorded commit: as
 * it is when it does, fast-forwarded when the recorded commit is newer (a run
 * elsewhere went on and its commits were fetched), refused when the branch
 * no longer leads to it (or, without `advance`, does not hold it yet).
 */
export async function headHoldingCommit(
  /** @type {string} */ root,
  /** @type {string} */ branch,
  /** @type {string} */ head,
  /** @type {string} */ taskHead,
  /** @type {GitMode} */ mode,
  { advance = true } = {},
) {
  if (await isAncestor(root, taskHead, head)) return head;
  const recorded = await refCommit(root, taskHead);
  if (!advance || !recorded || !(await isAncestor(root, head, recorded))) {
    throw operationError(
      `Il branch ${branch} non contiene più il commit della task ${shortId(taskHead)}.`,
      'git-commit-outside-branch',
    );
  }
  await advanceBranch(root, branch, head, recorded, mode);
  return recorded;
}

/**
 * A new commit on top of `parent` that writes `content` to the file `file`
 * (relative to the repository root), built in a private index so no checkout
 * is touched. Null when the file already has that content.
 * @param {string} cwd
 * @param {{ parent: string, file: string, content: string, message: string, env: Record<string, string> }} change
 */
export async function commitFileChange(cwd, { parent, file, content, message, env }) {
  const folder = await mkdtemp(path.join(tmpdir(), 'plinthwick-index-'));
  const indexEnv = { ...env, GIT_INDEX_FILE: path.join(folder, 'index') };
  try {
    await runGit(cwd, ['read-tree', parent], { env: indexEnv });
    const blob = await gitOutput(cwd, ['hash-object', '-w', '--stdin'], { input: content });
    await runGit(cwd, ['update-index', '--add', '--cacheinfo', `100644,${blob},${file}`], { env: indexEnv });
    const tree = await gitOutput(cwd, ['write-tree'], { env: indexEnv });
    if (tree === (await gitOutput(cwd, ['rev-parse', `${parent}^{tree}`]))) return null;
    return await gitOutput(cwd, ['commit-tree', tree, '-p', parent, '-F', '-'], { env, input: message });
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

/** The content of `file` at `commit`, or null when the commit has no such file. */
export async function fileAt(/** @type {string} */ cwd, /** @type {string} */ commit, /** @type {string} */ file) {
  const { code, stdout } = await runGit(cwd, ['cat-file', 'blob', `${commit}:${file}`], { allowFailure: true });
  return code === 0 ? stdout : null;
}

/** Pushes full refspecs (never options) to `remote`, all or none, with the network time-out. */
export function pushRefspecs(
  /** @type {string} */ cwd,
  /** @type {string} */ remote,
  /** @type {string[]} */ refspecs,
  /** @type {GitMode} */ mode,
) {
  return runGit(cwd, [...mode.prefix, 'push', '--porcelain', '--atomic', remote, '--', ...refspecs], {
    timeoutMs: NETWORK_TIMEOUT_MS,
    env: mode.env,
  });
}
