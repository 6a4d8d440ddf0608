import { mergedCommit } from './merge.mjs';
import { advanceBranch } from './plumbing.mjs';
import { fetchRemote, operationError, primaryRemote, refCommit, repositoryRoot, resolveBranch } from './repo.mjs';
import { gitOutput, NETWORK_TIMEOUT_MS, runGit } from './run.mjs';
import { defaultBranchOf, readGitTree, recordBranchBase } from './tree.mjs';
import { isTaskWorktree, removeWorktree, worktreeOfBranch } from './worktrees.mjs';

// Branch operations of the git workspace panel. Every name here was checked
// by the caller and reaches git as a full ref or after "--".

/** @typedef {{ prefix: string[], env: Record<string, string>, isolated: boolean }} Mode */
/** @type {Mode} */
const PLAIN = { prefix: [], env: {}, isolated: false };

async function localBranch(/** @type {string} */ cwd, /** @type {string} */ branch) {
  const sha = await refCommit(cwd, `refs/heads/${branch}`);
  if (!sha) throw operationError(`Branch non trovato: ${branch}`, 'git-branch-missing');
  return sha;
}

async function requiredRemote(/** @type {string} */ cwd, /** @type {string} */ branch) {
  const remote = await primaryRemote(cwd);
  if (!remote) throw operationError(`Nessun remote configurato: impossibile sincronizzare ${branch}.`, 'git-no-remote');
  return remote;
}

/**
 * Creates `branch` at `base` (a branch, the remote's branch of that name, or
 * a commit) without checking it out, and records where it starts.
 * @param {string} cwd
 * @param {{ branch: string, base: string }} request
 */
export async function createBranch(cwd, { branch, base }) {
  await repositoryRoot(cwd);
  if (await refCommit(cwd, `refs/heads/${branch}`)) {
    throw operationError(`Il branch ${branch} esiste già.`, 'git-branch-exists');
  }
  const start = await resolveBranch(cwd, base, { remote: await primaryRemote(cwd), allowCommit: true });
  if (!start) throw operationError(`Branch di partenza non trovato: ${base}`, 'git-branch-missing');
  await runGit(cwd, ['branch', '--no-track', '--', branch, start.sha]);
  const fromBranch = start.ref.startsWith('refs/');
  await recordBranchBase(cwd, branch, { base: fromBranch ? base : null, baseCommit: start.sha });
  return readGitTree(cwd);
}

/**
 * Checks `branch` out in the folder; a branch that exists only on the remote
 * becomes a local branch following it.
 * @param {string} cwd
 * @param {{ branch: string }} request
 */
export async function checkoutBranch(cwd, { branch }) {
  await repositoryRoot(cwd);
  if (!(await refCommit(cwd, `refs/heads/${branch}`))) {
    const remote = await primaryRemote(cwd);
    const remoteRef = remote ? `refs/remotes/${remote}/${branch}` : null;
    if (!remoteRef || !(await refCommit(cwd, remoteRef))) {
      throw operationError(`Branch non trovato: ${branch}`, 'git-branch-missing');
    }
    await runGit(cwd, ['branch', '--track', '--', branch, remoteRef]);
  }
  await runGit(cwd, ['switch', '--quiet', '--', branch]);
  return null;
}

/**
 * Pushes `branch` to the remote and sets it as the branch's upstream.
 * @param {string} cwd
 * @param {string} remote
 * @param {string} branch
 * @param {Mode} mode
 */
export async function pushToRemote(cwd, remote, branch, mode = PLAIN) {
  const ref = `refs/heads/${branch}`;
  try {
    await runGit(cwd, [...mode.prefix, 'push', '--set-upstream', '--', remote, `${ref}:${ref}`], {
      timeoutMs: NETWORK_TIMEOUT_MS,
      env: mode.env,
    });
  } catch (error) {
    const text = /** @type {Error} */ (error).message;
    const rejected = /\[rejected\]|non-fast-forward|fetch first/.test(text);
    throw operationError(
      `Push di ${branch} non riuscito:\n${text}`,
      rejected ? 'git-push-rejected' : 'git-push-failed',
    );
  }
}

/**
 * Deletes the local branch when it is safe: never one checked out in a
 * folder other than this host's own task worktrees (a clean one is removed
 * first). Resolves with null, or with the reason it stayed.
 * @param {string} cwd
 * @param {string} branch
 * @param {{ force?: boolean, env: NodeJS.ProcessEnv }} options `force` removes a task worktree even
 *   with uncommitted changes; `env` tells where the product folder is
 * @returns {Promise<string | null>}
 */
async function dropLocalBranch(cwd, branch, { force = false, env }) {
  const holder = await worktreeOfBranch(cwd, branch);
  if (holder && !holder.prunable) {
    if (!(await isTaskWorktree(cwd, holder.path, env)))
      return `Il branch ${branch} è in uso nella cartella ${holder.path}.`;
    try {
      await removeWorktree(cwd, holder.path, { force });
    } catch (error) {
      return /** @type {Error} */ (error).message;
    }
  }
  if (holder?.prunable) await runGit(cwd, ['worktree', 'prune']);
  const { code, stderr } = await runGit(cwd, ['branch', '--delete', '--force', '--', branch], { allowFailure: true });
  return code === 0 ? null : stderr.trim();
}

/**
 * Pushes a branch; with `dropLocal` the local copy is then removed, once the
 * remote holds exactly its commit.
 * @param {string} cwd
 * @param {{ branch: string, dropLocal: boolean }} request
 * @param {Mode} mode
 * @param {NodeJS.ProcessEnv} [env] the host's environment (where the product folder is)
 */
export async function pushBranch(cwd, { branch, dropLocal }, mode = PLAIN, env = process.env) {
  await repositoryRoot(cwd);
  const remote = await requiredRemote(cwd, branch);
  const sha = await localBranch(cwd, branch);
  await pushToRemote(cwd, remote, branch, mode);
  /** @type {string | null} */
  let localDropError = null;
  if (dropLocal) {
    const pushed = await refCommit(cwd, `refs/remotes/${remote}/${branch}`);
    localDropError =
      pushed === sha
        ? await dropLocalBranch(cwd, branch, { env })
        : `Il branch ${branch} su ${remote} non coincide con quello locale.`;
  }
  return { ...(await readGitTree(cwd)), localDropError };
}

/**
 * Brings `branch` and its upstream in step: fetch, take the remote's commits
 * (fast-forward, else a merge commit), then push what the remote lacks. A
 * branch without upstream is published.
 * @param {string} cwd
 * @param {{ branch: string }} request
 * @param {Mode} mode
 */
export async function syncBranch(cwd, { branch }, mode = PLAIN) {
  await repositoryRoot(cwd);
  const remote = await requiredRemote(cwd, branch);
  const fetchError = await fetchRemote(cwd, remote);
  if (fetchError) throw operationError(`Impossibile leggere ${remote}:\n${fetchError}`, 'git-fetch-failed');
  let sha = await localBranch(cwd, branch);
  const upstreamRef = await upstreamOf(cwd, branch, remote);
  const upstreamSha = upstreamRef ? await refCommit(cwd, upstreamRef) : null;
  if (upstreamRef && upstreamSha && upstreamSha !== sha) {
    // the remote's commits first: a fast-forward, else a merge commit worked
    // out on objects (a conflict leaves everything as it was); where the
    // branch is checked out its files follow
    const next = await mergedCommit(cwd, {
      source: upstreamRef.replace(/^refs\/remotes\//, ''),
      target: branch,
      sourceCommit: upstreamSha,
      targetCommit: sha,
      env: mode.env,
    });
    if (next !== sha) await advanceBranch(cwd, branch, sha, next, mode);
    sha = next;
  }
  if (sha !== upstreamSha) await pushToRemote(cwd, remote, branch, mode);
  return readGitTree(cwd);
}

/** The branch's upstream ref, else the remote's branch of the same name, else null. */
async function upstreamOf(/** @type {string} */ cwd, /** @type {string} */ branch, /** @type {string} */ remote) {
  const upstream = await gitOutput(cwd, ['for-each-ref', '--format=%(upstream)', `refs/heads/${branch}`]);
  if (upstream.startsWith('refs/remotes/')) return upstream;
  const sameName = `refs/remotes/${remote}/${branch}`;
  return (await refCommit(cwd, sameName)) ? sameName : null;
}

/**
 * Discards a branch: its worktree when it is one of this host's task
 * worktrees, the local branch, and the remote's branch of that name. The
 * default branch and a branch checked out in the user's folder are refused.
 * @param {string} cwd
 * @param {{ branch: string }} request
 * @param {NodeJS.ProcessEnv} [env] the host's environment (where the product folder is)
 */
export async function deleteBranch(cwd, { branch }, env = process.env) {
  await repositoryRoot(cwd);
  const defaultBranch = await defaultBranchOf(cwd);
  if (branch === defaultBranch) {
    throw operationError(`Il branch principale ${branch} non può essere eliminato.`, 'git-branch-protected');
  }
  const remote = await primaryRemote(cwd);
  const local = await refCommit(cwd, `refs/heads/${branch}`);
  const remoteRef = remote ? `refs/remotes/${remote}/${branch}` : null;
  const onRemote = remoteRef ? await refCommit(cwd, remoteRef) : null;
  if (!local && !onRemote) throw operationError(`Branch non trovato: ${branch}`, 'git-branch-missing');
  const remoteDeletion = remote && onRemote ? { remote, branch, expected: onRemote } : null;
  // a remote that moved refuses before anything here is gone
  if (remoteDeletion) await deleteRemoteBranch(cwd, { ...remoteDeletion, dryRun: true });
  if (local) {
    const refusal = await dropLocalBranch(cwd, branch, { force: true, env });
    if (refusal) throw operationError(refusal, 'git-branch-in-use');
  }
  if (remoteDeletion) await deleteRemoteBranch(cwd, { ...remoteDeletion, dryRun: false });
  return readGitTree(cwd);
}

/**
 * Deletes the remote's branch only while it still is the commit read here
 * (`expected`): work pushed there since then is never thrown away. With
 * `dryRun` nothing changes: the remote is only asked whether it would.
 */
async function deleteRemoteBranch(
  /** @type {string} */ cwd,
  /** @type {{ remote: string, branch: string, expected: string, dryRun: boolean }} */ {
    remote,
    branch,
    expected,
    dryRun,
  },
) {
  const ref = `refs/heads/${branch}`;
  const lease = `--force-with-lease=${ref}:${expected}`;
  const deleted = await runGit(
    cwd,
    ['push', '--porcelain', ...(dryRun ? ['--dry-run'] : []), lease, '--', remote, `:${ref}`],
    { timeoutMs: NETWORK_TIMEOUT_MS, allowFailure: true },
  );
  if (deleted.code === 0) return;
  const reason = (deleted.stderr || deleted.stdout).trim();
  if (/stale info/.test(`${deleted.stdout}\n${deleted.stderr}`)) {
    throw operationError(
      `Branch ${branch} non eliminato: su ${remote} è cambiato da quando è stato letto. Aggiorna la vista e controlla i nuovi commit prima di eliminarlo.`,
      'git-remote-moved',
    );
  }
  const done = dryRun ? `Branch ${branch} non eliminato` : `Branch locale ${branch} eliminato, ma non su ${remote}`;
  throw operationError(`${done}:\n${reason}`, 'git-push-failed');
}
