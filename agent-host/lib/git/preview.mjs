import path from 'node:path';

import { mergedCommit } from './merge.mjs';
import { isAncestor } from './plumbing.mjs';
import {
  changedFileCount,
  LOOK_ONLY,
  operationError,
  primaryRemote,
  refCommit,
  repositoryRoot,
  resolveBranch,
} from './repo.mjs';
import { runGit } from './run.mjs';
import { defaultBranchOf, PREVIEW_BRANCH, readBranchRecords, readGitTree, recordBranchBase } from './tree.mjs';
import { worktreeOfBranch } from './worktrees.mjs';

// The trial branch "preview": a work branch as it would be once merged into
// its base, or one exact commit of it, put where the user can run it. The
// trial is built without touching any working tree, and checked out in the
// folder only when that carries no uncommitted changes to tracked files, so
// nothing of the user's is moved or mixed into the trial.

const PREVIEW_REF = `refs/heads/${PREVIEW_BRANCH}`;

async function trackedChanges(/** @type {string} */ worktree) {
  const { stdout } = await runGit(worktree, [LOOK_ONLY, 'status', '--porcelain', '--untracked-files=no']);
  return stdout.trim() !== '';
}

/**
 * The commit the trial shows: `sourceCommit` exactly when given (it must be
 * on the branch), else the branch merged into its base.
 * @param {string} cwd
 * @param {{ branch: string, sourceSha: string, sourceCommit: string | null, baseName: string | null, remote: string | null }} facts
 * @param {import('./branches.mjs').Mode} mode
 */
async function trialCommit(cwd, { branch, sourceSha, sourceCommit, baseName, remote }, mode) {
  if (sourceCommit) {
    const sha = await refCommit(cwd, sourceCommit);
    if (!sha) throw operationError(`Commit non trovato: ${sourceCommit}`, 'git-commit-missing');
    if (!(await isAncestor(cwd, sha, sourceSha))) {
      throw operationError(
        `Il commit ${sourceCommit} non appartiene al branch ${branch}.`,
        'git-commit-outside-branch',
      );
    }
    return { sha, baseSha: null };
  }
  if (!baseName || baseName === branch) return { sha: sourceSha, baseSha: null };
  const base = await resolveBranch(cwd, baseName, { remote, allowCommit: true });
  if (!base) throw operationError(`Branch di partenza non trovato: ${baseName}`, 'git-branch-missing');
  const sha = await mergedCommit(cwd, {
    source: branch,
    target: baseName,
    sourceCommit: sourceSha,
    targetCommit: base.sha,
    env: mode.env,
  });
  return { sha, baseSha: base.sha };
}

/**
 * Puts `branch` on the trial branch and checks the trial out when it can.
 * @param {string} cwd
 * @param {{ branch: string, base: string | null, sourceCommit: string | null }} request
 * @param {import('./branches.mjs').Mode} mode
 */
export async function previewBranch(cwd, { branch, base, sourceCommit }, mode) {
  const root = await repositoryRoot(cwd);
  if (branch === PREVIEW_BRANCH || base === PREVIEW_BRANCH) {
    throw operationError('Il branch di prova non può essere mostrato su se stesso.', 'git-invalid-input');
  }
  const remote = await primaryRemote(cwd);
  const source = await resolveBranch(cwd, branch, { remote });
  if (!source) throw operationError(`Branch non trovato: ${branch}`, 'git-branch-missing');
  const { records } = await readBranchRecords(cwd);
  const recorded = records.get(branch)?.base ?? null;
  const baseName = base ?? (recorded && recorded !== branch ? recorded : await defaultBranchOf(cwd));
  const trial = await trialCommit(cwd, { branch, sourceSha: source.sha, sourceCommit, baseName, remote }, mode);

  // read before the folder may switch away from the source
  const sourceHolder = await worktreeOfBranch(cwd, branch);
  const sourceDirty =
    sourceHolder && !sourceHolder.prunable ? (await changedFileCount(sourceHolder.path).catch(() => 0)) > 0 : false;

  const previewHolder = await worktreeOfBranch(cwd, PREVIEW_BRANCH);
  const holdsPreview = previewHolder && !previewHolder.prunable ? previewHolder.path : null;
  if (holdsPreview && path.resolve(holdsPreview) !== path.resolve(root)) {
    throw operationError(`Il branch ${PREVIEW_BRANCH} è in uso nella cartella ${holdsPreview}.`, 'git-branch-in-use');
  }
  const folderDirty = await trackedChanges(root);
  if (holdsPreview && folderDirty) {
    throw operationError(
      'La preview aperta ha modifiche locali non salvate: salvale o annullale e riprova.',
      'git-dirty',
    );
  }

  /** @type {string | null} */
  let checkedOutAt = null;
  if (holdsPreview) {
    // the trial is checked out here and clean: move it along with the files
    await runGit(root, [...mode.prefix, 'reset', '--quiet', '--keep', trial.sha]);
    checkedOutAt = new Date().toISOString();
  } else {
    await runGit(cwd, ['update-ref', '-m', `preview: ${branch}`, PREVIEW_REF, trial.sha]);
    if (!folderDirty) {
      const switched = await runGit(root, [...mode.prefix, 'switch', '--quiet', '--', PREVIEW_BRANCH], {
        allowFailure: true,
      });
      if (switched.code === 0) checkedOutAt = new Date().toISOString();
    }
  }
  await recordBranchBase(cwd, PREVIEW_BRANCH, {
    base: baseName,
    baseCommit: trial.baseSha,
    previewSource: branch,
  });

  return {
    tree: await readGitTree(cwd),
    branch: PREVIEW_BRANCH,
    source: branch,
    base: baseName,
    checkedOutAt,
    sourceDirty,
  };
}
