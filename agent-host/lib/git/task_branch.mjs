import { operationMode } from './identity.mjs';
import { advanceBranch, branchHead, headHoldingCommit, isAncestor, shortId } from './plumbing.mjs';
import { checkedBranchName, checkedCommitId, checkedFolder, GitInputError } from './refs.mjs';
import {
  changedFileCount,
  mainRepositoryRoot,
  operationError,
  primaryRemote,
  refCommit,
  repositoryRoot,
  resolveBranch,
} from './repo.mjs';
import { gitOutput, NETWORK_TIMEOUT_MS, runGit } from './run.mjs';
import { readGitTree, recordBranchBase } from './tree.mjs';
import { listWorktrees, taskWorktreeLocation } from './worktrees.mjs';

// A task runs in a worktree of its own, on its own branch, outside the
// project folder; the person's checkout is never switched. Preparing makes
// (or finds) the branch and its worktree and merges in the branches the task
// depends on; finishing commits whatever the run left; syncing brings in a
// task branch another computer pushed.

/** @typedef {import('./plumbing.mjs').GitMode} GitMode */

const RESOLUTION_CHECKS = ['storia Git', 'worktree pulito', 'nessun marker di conflitto'];
const CONFLICT_MARKER = '^(<<<<<<<|>>>>>>>)( |$)';

const optionalBranch = (/** @type {unknown} */ value, /** @type {string} */ what) =>
  value === null || value === undefined || value === '' ? null : checkedBranchName(value, what);

/**
 * The dependency list as the request gives it: [{branch, headCommit}].
 * @returns {Array<{ branch: string, headCommit: string | null }>}
 */
function checkedDependencies(/** @type {unknown} */ value) {
  if (value === null || value === undefined) return [];
  if (!Array.isArray(value)) throw new GitInputError('dependencyBranches deve essere un elenco');
  return value.map((dependency) => ({
    branch: checkedBranchName(dependency?.branch, 'della dipendenza'),
    headCommit:
      dependency?.headCommit === null || dependency?.headCommit === undefined
        ? null
        : checkedCommitId(dependency.headCommit, 'della dipendenza'),
  }));
}

/** A worktree folder name for a branch prepared without a task id. */
const taskIdOf = (/** @type {unknown} */ taskId, /** @type {string} */ branch) =>
  typeof taskId === 'string' && taskId !== '' ? taskId : branch.replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^[.-]+/, '');

/** A first commit with no files, for a repository that has none yet. */
async function emptyRootCommit(/** @type {string} */ root, /** @type {GitMode} */ mode) {
  const tree = await gitOutput(root, ['mktree'], { input: '' });
  return gitOutput(root, ['commit-tree', tree, '-F', '-'], { env: mode.env, input: 'Inizio del progetto' });
}

/**
 * Finds or makes the task branch.
 * @param {string} root
 * @param {{ branch: string, base: string, requireExisting: boolean, taskHead: string | null, remote: string | null, mode: GitMode }} request
 */
async function ensureTaskBranch(root, { branch, base, requireExisting, taskHead, remote, mode }) {
  const baseRef = await resolveBranch(root, base, { remote });
  let existing = (await resolveBranch(root, branch, { remote }))?.sha ?? null;
  if (existing) {
    if (!(await branchHead(root, branch))) await trackRemoteBranch(root, branch, existing, remote, mode);
    if (taskHead) existing = await headHoldingCommit(root, branch, existing, taskHead, mode);
    const baseCommit = baseRef ? await gitOutput(root, ['merge-base', baseRef.sha, existing]).catch(() => null) : null;
    const startPointContained = baseRef ? await isAncestor(root, baseRef.sha, existing) : false;
    return { created: false, baseCommit, startPointContained, initialEmptyHead: null };
  }
  if (requireExisting) {
    // a merged and deleted task branch comes back at the task's recorded head
    const recorded = taskHead ? await refCommit(root, taskHead) : null;
    if (!recorded) throw operationError(`Il branch ${branch} della task non esiste più.`, 'git-branch-missing');
    await advanceBranch(root, branch, null, recorded, mode);
    await recordBranchBase(root, branch, { base, baseCommit: null });
    return { created: true, baseCommit: null, startPointContained: true, initialEmptyHead: null };
  }
  if (baseRef) {
    await advanceBranch(root, branch, null, baseRef.sha, mode);
    await recordBranchBase(root, branch, { base, baseCommit: baseRef.sha });
    return { created: true, baseCommit: baseRef.sha, startPointContained: true, initialEmptyHead: null };
  }
  if (await refCommit(root, 'HEAD')) {
    throw operationError(`Il branch di partenza ${base} non esiste.`, 'git-branch-missing');
  }
  const initialEmptyHead = await emptyRootCommit(root, mode);
  await advanceBranch(root, base, null, initialEmptyHead, mode);
  await advanceBranch(root, branch, null, initialEmptyHead, mode);
  await recordBranchBase(root, branch, { base, baseCommit: null });
  return { created: true, baseCommit: null, startPointContained: true, initialEmptyHead };
}

/** A local copy of a branch that exists only on the remote, tracking it. */
async function trackRemoteBranch(
  /** @type {string} */ root,
  /** @type {string} */ branch,
  /** @type {string} */ sha,
  /** @type {string | null} */ remote,
  /** @type {GitMode} */ mode,
) {
  await advanceBranch(root, branch, null, sha, mode);
  if (!remote) return;
  await runGit(root, ['config', '--', `branch.${branch}.remote`, remote]);
  await runGit(root, ['config', '--', `branch.${branch}.merge`, `refs/heads/${branch}`]);
}

/**
 * The task's worktree on its branch: found, or added at the task's place.
 * @param {string} root
 * @param {string} branch
 * @param {string} worktreePath
 * @param {GitMode} mode
 */
async function ensureTaskWorktree(root, branch, worktreePath, mode) {
  await runGit(root, ['worktree', 'prune']);
  const worktrees = await listWorktrees(root);
  const holder = worktrees.find((worktree) => worktree.branch === branch);
  if (holder?.path === worktreePath) return;
  if (holder) throw operationError(`Il branch ${branch} è già aperto in ${holder.path}.`, 'git-branch-in-use');
  const occupant = worktrees.find((worktree) => worktree.path === worktreePath);
  if (occupant) {
    // the task's folder holds another branch (the task was renamed): replace it only when nothing would be lost
    if ((await changedFileCount(worktreePath)) > 0) {
      throw operationError(
        `Il worktree della task ha modifiche non salvate sul branch ${occupant.branch ?? occupant.head}.`,
        'git-worktree-dirty',
      );
    }
    await runGit(root, [...mode.prefix, 'worktree', 'remove', '--', worktreePath]);
  }
  await runGit(root, [...mode.prefix, 'worktree', 'add', '--quiet', '--', worktreePath, branch], { env: mode.env });
}

/** The commit each dependency brings, in order, and those the task branch does not hold yet. */
async function pendingDependencies(
  /** @type {string} */ root,
  /** @type {Array<{ branch: string, headCommit: string | null }>} */ dependencies,
  /** @type {string} */ head,
  /** @type {string | null} */ remote,
) {
  const pending = [];
  for (const dependency of dependencies) {
    const sha = dependency.headCommit
      ? await refCommit(root, dependency.headCommit)
      : ((await resolveBranch(root, dependency.branch, { remote }))?.sha ?? null);
    if (!sha) throw operationError(`La dipendenza ${dependency.branch} non è disponibile.`, 'git-commit-missing');
    if (!(await isAncestor(root, sha, head))) pending.push({ branch: dependency.branch, sha });
  }
  return pending;
}

/** Why an agent's resolution of a dependency conflict does not hold, or null when it does. */
async function resolutionProblem(
  /** @type {string} */ worktreePath,
  /** @type {Array<{ branch: string, sha: string }>} */ pending,
) {
  if (pending.length > 0) {
    return `Il commit ${shortId(pending[0].sha)} di ${pending[0].branch} non è integrato nel branch della task.`;
  }
  if ((await changedFileCount(worktreePath)) > 0) return 'Il worktree della task ha modifiche non committate.';
  const markers = await runGit(worktreePath, ['grep', '-l', '-E', '-e', CONFLICT_MARKER, 'HEAD', '--'], {
    allowFailure: true,
  });
  const files = markers.stdout.split('\n').filter(Boolean);
  return files.length > 0 ? `Marker di conflitto ancora presenti in: ${files.join(', ')}.` : null;
}

/**
 * Merges the pending dependency commits into the task worktree, one real
 * merge each. On a conflict the attempt is undone; the conflict is answered
 * when the caller can have it resolved, and is an error otherwise.
 */
async function integrateDependencies(
  /** @type {string} */ worktreePath,
  /** @type {Array<{ branch: string, sha: string }>} */ pending,
  /** @type {{ allowConflictResolution: boolean, mode: GitMode }} */ { allowConflictResolution, mode },
) {
  if (pending.length > 0 && (await changedFileCount(worktreePath)) > 0) {
    throw operationError(
      'Il worktree della task ha modifiche non salvate: le dipendenze non possono essere integrate.',
      'git-worktree-dirty',
    );
  }
  for (const [index, dependency] of pending.entries()) {
    const originalHead = await gitOutput(worktreePath, ['rev-parse', 'HEAD']);
    const message = `Merge dependency '${dependency.branch}'`;
    const result = await runGit(
      worktreePath,
      [...mode.prefix, 'merge', '--no-ff', '--no-edit', '-m', message, dependency.sha],
      { allowFailure: true, env: mode.env },
    );
    if (result.code === 0) continue;
    const files = (await gitOutput(worktreePath, ['diff', '--name-only', '-z', '--diff-filter=U'])).split('\0');
    await runGit(worktreePath, ['merge', '--abort'], { allowFailure: true });
    const conflicted = files.filter(Boolean);
    if (conflicted.length === 0 || !allowConflictResolution) {
      const text = `${result.stdout}\n${result.stderr}`.trim();
      throw operationError(
        `Integrazione della dipendenza ${dependency.branch} non riuscita.\n${text}`,
        'merge-conflict',
      );
    }
    return {
      branch: dependency.branch,
      dependencies: pending.slice(index),
      files: conflicted,
      originalHead,
      verificationError: null,
    };
  }
  return null;
}

/**
 * The "gitPrepareTaskBranch" method.
 * @param {Record<string, any>} params
 * @param {{ env: NodeJS.ProcessEnv }} context
 */
export async function prepareTaskBranch(params, { env }) {
  const root = await mainRepositoryRoot(await repositoryRoot(checkedFolder(params.cwd)));
  const branch = checkedBranchName(params.branchName, 'del branch della task');
  const requestedBase = optionalBranch(params.baseBranch, 'del branch di partenza');
  const taskHead = params.taskHeadCommit ? checkedCommitId(params.taskHeadCommit, 'della task') : null;
  const dependencies = checkedDependencies(params.dependencyBranches);
  const mode = operationMode(params);
  const { worktreePath, worktreeRelativePath } = await taskWorktreeLocation(root, taskIdOf(params.taskId, branch), env);
  const remote = await primaryRemote(root);
  const base = requestedBase ?? (await readGitTree(root)).defaultBranch ?? 'main';
  if (base === branch) throw new GitInputError('Il branch della task non può essere il suo branch di partenza.');

  const prepared = await ensureTaskBranch(root, {
    branch,
    base,
    requireExisting: params.requireExisting === true,
    taskHead,
    remote,
    mode,
  });
  await ensureTaskWorktree(root, branch, worktreePath, mode);

  const head = await gitOutput(worktreePath, ['rev-parse', 'HEAD']);
  const pending = await pendingDependencies(root, dependencies, head, remote);
  const resolution = params.dependencyResolution;
  let dependencyConflict = null;
  /** @type {string[]} */
  let resolutionChecks = [];
  if (resolution && typeof resolution === 'object') {
    const problem = await resolutionProblem(worktreePath, pending);
    if (problem) {
      dependencyConflict = {
        branch: pending[0]?.branch ?? String(resolution.branch ?? ''),
        dependencies: pending.length > 0 ? pending : (resolution.dependencies ?? []),
        files: Array.isArray(resolution.files) ? resolution.files : [],
        originalHead: typeof resolution.originalHead === 'string' ? resolution.originalHead : head,
        verificationError: problem,
      };
    } else {
      resolutionChecks = RESOLUTION_CHECKS;
    }
  } else {
    dependencyConflict = await integrateDependencies(worktreePath, pending, {
      allowConflictResolution: params.allowConflictResolution === true,
      mode,
    });
  }

  return {
    branch,
    baseBranch: base,
    ...prepared,
    head: await gitOutput(worktreePath, ['rev-parse', 'HEAD']),
    worktreePath,
    worktreeRelativePath,
    restoreBranch: null,
    dependencyConflict,
    resolutionChecks,
  };
}

/**
 * The "gitFinishTaskBranch" method: commits everything the run changed in
 * the task worktree `cwd`.
 * @param {Record<string, any>} params
 */
export async function finishTaskBranch(params) {
  const folder = await repositoryRoot(checkedFolder(params.cwd));
  checkedBranchName(params.baseBranch, 'del branch di partenza');
  const message = typeof params.commitMessage === 'string' ? params.commitMessage.trim() : '';
  if (!message) throw new GitInputError('Il messaggio del commit è vuoto.');
  const mode = operationMode(params);
  const { stdout } = await runGit(folder, ['symbolic-ref', '--quiet', '--short', 'HEAD'], { allowFailure: true });
  const branch = stdout.trim() || null;
  const committed = (await changedFileCount(folder)) > 0;
  if (committed) {
    await runGit(folder, [...mode.prefix, 'add', '--all'], { env: mode.env });
    await runGit(folder, [...mode.prefix, 'commit', '--quiet', '-F', '-'], { env: mode.env, input: message });
  }
  return { committed, sha: await refCommit(folder, 'HEAD'), branch };
}

/**
 * The "gitSyncPushedTaskBranch" method: fast-forwards the local task branch
 * to the one on the remote. A worktree with local changes on that branch
 * keeps them and nothing is pulled ("dirty").
 * @param {Record<string, any>} params
 */
export async function syncPushedTaskBranch(params) {
  const root = await mainRepositoryRoot(await repositoryRoot(checkedFolder(params.cwd)));
  const branch = checkedBranchName(params.branchName, 'del branch della task');
  const mode = operationMode(params);
  const remote = await primaryRemote(root);
  if (!remote) throw operationError('Nessun remote origin configurato.', 'git-no-remote');
  const remoteRef = `refs/remotes/${remote}/${branch}`;
  await runGit(
    root,
    [...mode.prefix, 'fetch', '--quiet', '--no-tags', '--', remote, `+refs/heads/${branch}:${remoteRef}`],
    {
      timeoutMs: NETWORK_TIMEOUT_MS,
    },
  );
  const pushed = /** @type {string} */ (await refCommit(root, remoteRef));
  const local = await branchHead(root, branch);
  if (!local) {
    await trackRemoteBranch(root, branch, pushed, remote, mode);
    return { pulled: true, reason: null };
  }
  if (await isAncestor(root, pushed, local)) return { pulled: false, reason: 'up-to-date' };
  if (!(await isAncestor(root, local, pushed))) {
    throw operationError(`Il branch ${branch} locale e quello su ${remote} sono divergenti.`, 'git-branch-diverged');
  }
  const holder = (await listWorktrees(root)).find((worktree) => worktree.branch === branch && !worktree.prunable);
  if (holder && (await changedFileCount(holder.path)) > 0) return { pulled: false, reason: 'dirty' };
  await advanceBranch(root, branch, local, pushed, mode);
  return { pulled: true, reason: null };
}
