import path from 'node:path';

import { imageMimeType, imagePreviews } from './images.mjs';
import { fetchRemote, LOOK_ONLY, primaryRemote, repositoryRoot, resolveBranch } from './repo.mjs';
import { runGit } from './run.mjs';
import { defaultBranchOf, readBranchRecords } from './tree.mjs';
import { listWorktrees, taskWorktreePath } from './worktrees.mjs';

// What changed in a folder (its working tree against HEAD) or on a branch
// (against the point where it left its base): the files with git's short
// status, the unified diff, and the changed images. A folder or branch that
// cannot be read gives a snapshot with "error" instead of a rejection, so a
// poller keeps going.

// paths in diff headers as they are (git would otherwise escape every non-ASCII byte)
const DIFF = [LOOK_ONLY, '-c', 'core.quotePath=false', 'diff', '--no-color', '--no-ext-diff'];

/**
 * @typedef {{ path: string, status: string }} ChangedFile
 * @typedef {object} GitSnapshot
 * @property {string | null} branch
 * @property {string | null} [base]
 * @property {string | null} head
 * @property {ChangedFile[]} files
 * @property {string} diff
 * @property {Record<string, { original?: { src?: string }, modified?: { src?: string } }>} [images]
 * @property {string} [error]
 */

/**
 * `git status --porcelain=v2 -z` as the branch, the head and the files, each
 * with its short status ("M", "A", "??", "R"...) and, for a rename, its old path.
 * @param {string} out
 */
export function parseStatus(out) {
  let branch = null;
  let head = null;
  /** @type {Array<ChangedFile & { oldPath?: string }>} */
  const files = [];
  const fields = out.split('\0');
  for (let i = 0; i < fields.length; i += 1) {
    const field = fields[i];
    if (field.startsWith('# branch.oid ')) {
      const oid = field.slice('# branch.oid '.length);
      head = oid === '(initial)' ? null : oid;
    } else if (field.startsWith('# branch.head ')) {
      const name = field.slice('# branch.head '.length);
      branch = name === '(detached)' ? null : name;
    } else if (field.startsWith('? ')) {
      files.push({ path: field.slice(2), status: '??' });
    } else if (/^[12u] /.test(field)) {
      const skip = { 1: 8, 2: 9, u: 10 }[/** @type {'1' | '2' | 'u'} */ (field[0])];
      const parts = field.split(' ');
      const status = parts[1].replace(/\./g, ' ').trim();
      const file = { path: parts.slice(skip).join(' '), status };
      if (field[0] === '2') {
        i += 1;
        files.push({ ...file, oldPath: fields[i] });
      } else files.push(file);
    }
  }
  return { branch, head, files };
}

/**
 * `git diff --name-status -z` as files with their status letter.
 * @param {string} out
 */
export function parseNameStatus(out) {
  /** @type {Array<ChangedFile & { oldPath?: string }>} */
  const files = [];
  const fields = out.split('\0');
  for (let i = 0; i + 1 < fields.length; i += 1) {
    const status = fields[i][0];
    if (!status) continue;
    if (status === 'R' || status === 'C') {
      files.push({ path: fields[i + 2], status, oldPath: fields[i + 1] });
      i += 2;
    } else {
      files.push({ path: fields[i + 1], status });
      i += 1;
    }
  }
  return files;
}

/**
 * The image sides of the changed files: the old side from `oldRev`, the new
 * from `newRev` or, when `newRev` is null, from the working tree at `root`.
 * @param {Array<ChangedFile & { oldPath?: string }>} files
 * @param {string | null} oldRev
 * @param {string | null} newRev
 * @param {string} root
 * @returns {import('./images.mjs').ChangedImage[]}
 */
function changedImages(files, oldRev, newRev, root) {
  return files
    .filter((file) => imageMimeType(file.path))
    .map((file) => {
      const added = file.status === '??' || file.status.startsWith('A');
      const deleted = file.status.includes('D');
      return {
        path: file.path,
        original: added || !oldRev ? null : { blob: `${oldRev}:${file.oldPath ?? file.path}` },
        modified: deleted ? null : newRev ? { blob: `${newRev}:${file.path}` } : { file: path.join(root, file.path) },
      };
    });
}

/** @returns {ChangedFile[]} */
const publicFiles = (/** @type {Array<ChangedFile & { oldPath?: string }>} */ files) =>
  files.map(({ path: file, status }) => ({ path: file, status }));

/** The empty tree of this repository's object format (a repository without commits diffs against it). */
async function emptyTree(/** @type {string} */ cwd) {
  const { stdout } = await runGit(cwd, ['hash-object', '-t', 'tree', '--stdin'], { input: '' });
  return stdout.trim();
}

/**
 * The working-tree snapshot of a folder.
 * @param {string} cwd
 * @returns {Promise<GitSnapshot>}
 */
export async function workingSnapshot(cwd) {
  try {
    const root = await repositoryRoot(cwd);
    const [status, diff] = await Promise.all([
      runGit(root, [LOOK_ONLY, 'status', '--porcelain=v2', '--branch', '-z', '--untracked-files=all']),
      runGit(root, [...DIFF, 'HEAD', '--'], { allowFailure: true }),
    ]);
    const { branch, head, files } = parseStatus(status.stdout);
    const diffText = head ? diff.stdout : (await runGit(root, [...DIFF, await emptyTree(root), '--'])).stdout;
    /** @type {GitSnapshot} */
    const snapshot = { branch, head, files: publicFiles(files), diff: diffText };
    const images = await imagePreviews(root, changedImages(files, head, null, root));
    if (images) snapshot.images = images;
    return snapshot;
  } catch (error) {
    return { branch: null, head: null, files: [], diff: '', error: /** @type {Error} */ (error).message };
  }
}

/**
 * A branch against its base: the changes since it left the base, and, while
 * the task's worktree has the branch checked out, its uncommitted work too.
 * @param {string} cwd
 * @param {{ branch: string, base: string | null, taskId: string | null, fetchRemote: boolean, env?: NodeJS.ProcessEnv }} request
 * @returns {Promise<GitSnapshot>}
 */
export async function branchSnapshot(cwd, { branch, base, taskId, fetchRemote: fetch, env = process.env }) {
  /** @type {GitSnapshot} */
  const empty = { branch, base, head: '', files: [], diff: '' };
  try {
    await repositoryRoot(cwd);
    const remote = await primaryRemote(cwd);
    if (fetch && remote) await fetchRemote(cwd, remote);
    const tip = await resolveBranch(cwd, branch, { remote, allowCommit: true });
    if (!tip) return { ...empty, error: `Branch non trovato: ${branch}` };
    const baseName = base ?? (await baseOfBranch(cwd, branch));
    if (!baseName || baseName === branch) return { ...empty, base: baseName, head: tip.sha };
    const baseTip = await resolveBranch(cwd, baseName, { remote, allowCommit: true });
    if (!baseTip)
      return { ...empty, base: baseName, head: tip.sha, error: `Branch di confronto non trovato: ${baseName}` };
    const forkPoint = await runGit(cwd, ['merge-base', baseTip.sha, tip.sha], { allowFailure: true });
    const from = forkPoint.code === 0 ? forkPoint.stdout.trim() : baseTip.sha;

    const live = taskId ? await liveTaskWorktree(cwd, taskId, branch, env) : null;
    const where = live ?? cwd;
    const range = live ? [from] : [from, tip.sha];
    const [names, diff, untracked] = await Promise.all([
      runGit(where, [...DIFF, '--name-status', '-z', ...range, '--']),
      runGit(where, [...DIFF, ...range, '--']),
      live ? runGit(live, [LOOK_ONLY, 'status', '--porcelain=v2', '-z', '--untracked-files=all']) : null,
    ]);
    const files = parseNameStatus(names.stdout);
    if (untracked) files.push(...parseStatus(untracked.stdout).files.filter((file) => file.status === '??'));
    /** @type {GitSnapshot} */
    const snapshot = { branch, base: baseName, head: tip.sha, files: publicFiles(files), diff: diff.stdout };
    const images = await imagePreviews(where, changedImages(files, from, live ? null : tip.sha, where));
    if (images) snapshot.images = images;
    return snapshot;
  } catch (error) {
    return { ...empty, error: /** @type {Error} */ (error).message };
  }
}

/** The base a branch is compared with when the request names none: its recorded base, else the default branch. */
async function baseOfBranch(/** @type {string} */ cwd, /** @type {string} */ branch) {
  const { records } = await readBranchRecords(cwd);
  return records.get(branch)?.base ?? (await defaultBranchOf(cwd));
}

/** The task's worktree when it exists and has `branch` checked out. */
async function liveTaskWorktree(
  /** @type {string} */ cwd,
  /** @type {string} */ taskId,
  /** @type {string} */ branch,
  /** @type {NodeJS.ProcessEnv} */ env,
) {
  const worktreePath = await taskWorktreePath(cwd, taskId, env);
  const worktrees = await listWorktrees(cwd);
  const found = worktrees.find((worktree) => worktree.path === worktreePath && !worktree.prunable);
  return found?.branch === branch ? worktreePath : null;
}
