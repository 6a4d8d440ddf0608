import { checkedChangelogTasks, refreshUnreleasedChangelog } from './changelog.mjs';
import { operationMode } from './identity.mjs';
import { advanceBranch, branchHead, headHoldingCommit, isAncestor, pushRefspecs, shortId } from './plumbing.mjs';
import { checkedBranchName, checkedCommitId, checkedFolder, GitInputError } from './refs.mjs';
import { changedFileCount, operationError, primaryRemote, refCommit, repositoryRoot, resolveBranch } from './repo.mjs';
import { gitOutput, NETWORK_TIMEOUT_MS, runGit } from './run.mjs';
import { readGitTree } from './tree.mjs';
import { requireMergeCapableGit } from './version.mjs';
import { listWorktrees } from './worktrees.mjs';

// A merge is worked out on objects alone (git merge-tree), so a conflict
// leaves every checkout and ref as it was, and a clean result only moves the
// target branch: inside the worktree that shows it, or as a bare ref.

/**
 * @typedef {object} ExpectedHeads
 * @property {string | null} source
 * @property {string | null} target
 * @property {boolean} verifyDeliveryTree the source may have moved on, as long as its files are the delivered ones
 * @property {boolean} acceptResolvedBaseMerge a target that already holds its expected head and the source counts as merged
 */

/** @returns {ExpectedHeads | null} */
function checkedExpectedHeads(/** @type {unknown} */ value) {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'object' || Array.isArray(value))
    throw new GitInputError('expectedHeads deve essere un oggetto');
  const heads = /** @type {Record<string, unknown>} */ (value);
  const commit = (/** @type {string} */ key) =>
    heads[key] === null || heads[key] === undefined ? null : checkedCommitId(heads[key], key);
  return {
    source: commit('source'),
    target: commit('target'),
    verifyDeliveryTree: heads.verifyDeliveryTree === true,
    acceptResolvedBaseMerge: heads.acceptResolvedBaseMerge === true,
  };
}

function headMismatch(/** @type {string} */ branch, /** @type {string} */ expected, /** @type {string} */ found) {
  return operationError(
    `Il branch ${branch} è cambiato: atteso ${shortId(expected)}, trovato ${shortId(found)}. Unione annullata.`,
    'merge-head-mismatch',
  );
}

/** Refuses a source that is not the head the caller verified. */
async function checkSourceHead(
  /** @type {string} */ cwd,
  /** @type {string} */ source,
  /** @type {string} */ sourceCommit,
  /** @type {ExpectedHeads} */ expected,
) {
  if (!expected.source) return;
  const wanted = await refCommit(cwd, expected.source);
  if (wanted === sourceCommit) return;
  if (expected.verifyDeliveryTree && wanted) {
    const [wantedTree, foundTree] = await Promise.all(
      [wanted, sourceCommit].map((commit) => gitOutput(cwd, ['rev-parse', `${commit}^{tree}`])),
    );
    if (wantedTree === foundTree) return;
    throw operationError(
      `Il branch ${source} non corrisponde più al commit di consegna ${shortId(expected.source)}. Unione annullata.`,
      'merge-delivery-mismatch',
    );
  }
  throw headMismatch(source, expected.source, sourceCommit);
}

/** Refuses a target that moved, unless it moved by taking in this very source (an accepted base merge). */
async function checkTargetHead(
  /** @type {string} */ cwd,
  /** @type {string} */ target,
  /** @type {string} */ targetCommit,
  /** @type {string} */ sourceCommit,
  /** @type {ExpectedHeads} */ expected,
) {
  if (!expected.target) return;
  const wanted = await refCommit(cwd, expected.target);
  if (wanted === targetCommit) return;
  const resolved =
    expected.acceptResolvedBaseMerge &&
    wanted !== null &&
    (await isAncestor(cwd, wanted, targetCommit)) &&
    (await isAncestor(cwd, sourceCommit, targetCommit));
  if (!resolved) throw headMismatch(target, expected.target, targetCommit);
}

/**
 * The commit the target becomes: itself when the source is already in it,
 * the source on a fast-forward, else a new merge commit; a conflict rejects
 * with git's own conflict lines.
 */
export async function mergedCommit(
  /** @type {string} */ cwd,
  /** @type {{ source: string, target: string, sourceCommit: string, targetCommit: string, env: Record<string, string> }} */ merge,
) {
  const { source, target, sourceCommit, targetCommit, env } = merge;
  if (await isAncestor(cwd, sourceCommit, targetCommit)) return targetCommit;
  if (await isAncestor(cwd, targetCommit, sourceCommit)) return sourceCommit;
  await requireMergeCapableGit(cwd);
  const result = await runGit(cwd, ['merge-tree', '--write-tree', '--name-only', targetCommit, sourceCommit], {
    allowFailure: true,
  });
  const [tree, ...rest] = result.stdout.split('\n');
  if (result.code === 1) {
    const conflicts = rest.filter((line) => line.startsWith('CONFLICT ('));
    throw operationError(
      [
        `Unione di ${source} in ${target} non riuscita per conflitti.`,
        ...conflicts,
        'Automatic merge failed; fix conflicts and then commit the result.',
      ].join('\n'),
      'merge-conflict',
    );
  }
  if (result.code !== 0) throw operationError((result.stderr || result.stdout).trim(), 'merge-failed');
  const message = `Merge branch '${source}' into ${target}`;
  return gitOutput(cwd, ['commit-tree', tree, '-p', targetCommit, '-p', sourceCommit, '-F', '-'], {
    env,
    input: message,
  });
}

/**
 * Removes the merged source branch, and the task worktree that has it checked
 * out when that worktree is clean. What cannot go becomes a warning: the
 * merge itself is done.
 */
async function deleteLocalSource(
  /** @type {string} */ cwd,
  /** @type {string} */ source,
  /** @type {string} */ mergedInto,
  /** @type {import('./plumbing.mjs').GitMode} */ mode,
) {
  const head = await branchHead(cwd, source);
  if (!head) return [];
  if (!(await isAncestor(cwd, head, mergedInto))) {
    return [`Il branch ${source} ha nuovi commit e non è stato cancellato.`];
  }
  await runGit(cwd, ['worktree', 'prune']);
  const [main, ...others] = await listWorktrees(cwd);
  if (main?.branch === source) return [`Il branch ${source} è aperto in ${main.path} e non è stato cancellato.`];
  const worktree = others.find((candidate) => candidate.branch === source);
  if (worktree) {
    if ((await changedFileCount(worktree.path)) > 0) {
      return [`Il worktree ${worktree.path} ha modifiche non salvate: il branch ${source} non è stato cancellato.`];
    }
    await runGit(cwd, [...mode.prefix, 'worktree', 'remove', '--', worktree.path]);
  }
  await runGit(cwd, [...mode.prefix, 'branch', '-D', '--', source]);
  return [];
}

/**
 * Removes the remote's copy of the merged source once the remote's target
 * holds all of it (so the remote never loses work), and only if it still is
 * the commit seen here (a push from elsewhere meanwhile keeps it).
 */
async function deleteRemoteSource(
  /** @type {string} */ cwd,
  /** @type {{ source: string, target: string }} */ { source, target },
  /** @type {import('./plumbing.mjs').GitMode} */ mode,
) {
  const remote = await primaryRemote(cwd);
  const pushed = remote ? await refCommit(cwd, `refs/remotes/${remote}/${source}`) : null;
  if (!remote || !pushed) return [];
  const remoteTarget = await refCommit(cwd, `refs/remotes/${remote}/${target}`);
  if (!remoteTarget || !(await isAncestor(cwd, pushed, remoteTarget))) {
    return [`Il branch ${source} resta su ${remote} finché ${target} non vi è pubblicato.`];
  }
  const lease = `--force-with-lease=refs/heads/${source}:${pushed}`;
  const deleted = await runGit(
    cwd,
    [...mode.prefix, 'push', '--porcelain', lease, '--', remote, `:refs/heads/${source}`],
    { timeoutMs: NETWORK_TIMEOUT_MS, env: mode.env, allowFailure: true },
  );
  if (deleted.code === 0) return [];
  const reason = (deleted.stderr || deleted.stdout).trim();
  return [`Il branch ${source} non è stato cancellato da ${remote}: ${reason}`];
}

/** The merged source goes: locally, then from the remote unless the local copy had to stay. */
async function deleteMergedSource(
  /** @type {string} */ cwd,
  /** @type {{ source: string, target: string, mergedInto: string }} */ merge,
  /** @type {import('./plumbing.mjs').GitMode} */ mode,
) {
  const warnings = await deleteLocalSource(cwd, merge.source, merge.mergedInto, mode);
  return warnings.length > 0 ? warnings : deleteRemoteSource(cwd, merge, mode);
}

async function pushMergedTarget(
  /** @type {string} */ cwd,
  /** @type {string} */ target,
  /** @type {import('./plumbing.mjs').GitMode} */ mode,
) {
  const remote = await primaryRemote(cwd);
  if (!remote) return [`Nessun remote origin configurato: ${target} non è stato pubblicato.`];
  try {
    await pushRefspecs(cwd, remote, [`refs/heads/${target}:refs/heads/${target}`], mode);
    return [];
  } catch (error) {
    return [`Unione riuscita, ma la pubblicazione di ${target} su ${remote} non è riuscita: ${error.message}`];
  }
}

/**
 * The source's head; in a column merge it must hold the task's recorded head
 * (the work that was reviewed), and a local branch behind it catches up.
 * @param {string} cwd
 * @param {string} source
 * @param {{ sha: string, local: boolean }} found
 * @param {unknown} columnMerge
 * @param {import('./plumbing.mjs').GitMode} mode
 */
async function columnSourceCommit(cwd, source, found, columnMerge, mode) {
  const recorded = /** @type {{ sourceCommit?: unknown } | null} */ (columnMerge)?.sourceCommit;
  if (recorded === null || recorded === undefined) return found.sha;
  const commit = checkedCommitId(recorded, 'della task');
  return headHoldingCommit(cwd, source, found.sha, commit, mode, { advance: found.local });
}

/**
 * The "gitMergeBranches" method.
 * @param {Record<string, any>} params
 */
export async function mergeBranches(params) {
  const cwd = await repositoryRoot(checkedFolder(params.cwd));
  const source = checkedBranchName(params.source, 'del branch sorgente');
  const target = checkedBranchName(params.target, 'del branch di destinazione');
  if (source === target) throw new GitInputError('Sorgente e destinazione sono lo stesso branch.');
  const changelogBranch =
    params.changelogBranch === null || params.changelogBranch === undefined
      ? null
      : checkedBranchName(params.changelogBranch, 'del branch del changelog');
  const changelogTasks = checkedChangelogTasks(params.changelogTasks);
  const expected = checkedExpectedHeads(params.expectedHeads);
  const mode = operationMode(params);

  const remote = await primaryRemote(cwd);
  const found = await resolveBranch(cwd, source, { remote });
  if (!found) throw operationError(`Il branch ${source} non esiste.`, 'git-branch-missing');
  const sourceCommit = await columnSourceCommit(cwd, source, found, params.columnMerge, mode);
  const localTarget = await branchHead(cwd, target);
  const targetCommit = localTarget ?? (await resolveBranch(cwd, target, { remote }))?.sha;
  if (!targetCommit) throw operationError(`Il branch ${target} non esiste.`, 'git-branch-missing');
  if (expected) {
    await checkSourceHead(cwd, source, sourceCommit, expected);
    await checkTargetHead(cwd, target, targetCommit, sourceCommit, expected);
  }

  let finalCommit = await mergedCommit(cwd, { source, target, sourceCommit, targetCommit, env: mode.env });
  if (finalCommit !== localTarget) await advanceBranch(cwd, target, localTarget, finalCommit, mode);

  /** @type {string[]} */
  const operationWarnings = [];
  if (changelogBranch === target) {
    try {
      finalCommit =
        (await refreshUnreleasedChangelog(cwd, { branch: target, tasks: changelogTasks, mode })) ?? finalCommit;
    } catch (error) {
      operationWarnings.push(`Unione riuscita, ma CHANGELOG.md non è stato aggiornato: ${error.message}`);
    }
  }
  // the target is published first: the remote's source goes only once the remote's target holds it
  const pushWarnings = params.pushTarget === true ? await pushMergedTarget(cwd, target, mode) : [];
  if (params.deleteSource === true) {
    operationWarnings.push(...(await deleteMergedSource(cwd, { source, target, mergedInto: finalCommit }, mode)));
  }
  operationWarnings.push(...pushWarnings);

  const tree = await readGitTree(cwd);
  return {
    ...tree,
    mergeResult: { sourceCommit, targetBranch: target, targetCommit: finalCommit },
    defaultBranch: tree.defaultBranch ?? null,
    operationWarnings,
  };
}
