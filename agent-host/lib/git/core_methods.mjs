import { checkoutBranch, createBranch, deleteBranch, pushBranch, syncBranch } from './branches.mjs';
import { operationMode } from './identity.mjs';
import { createIsolationStatus } from './isolation.mjs';
import { previewBranch } from './preview.mjs';
import { checkedBranchName, checkedCommitId, checkedFolder, GitInputError } from './refs.mjs';
import { checkedBranchOrCommit } from './repo.mjs';
import { ensureRepo } from './setup.mjs';
import { branchSnapshot, workingSnapshot } from './snapshot.mjs';
import { readGitTree } from './tree.mjs';
import { checkedTaskId, cleanupTaskWorktree } from './worktrees.mjs';

// The folder, branch tree, snapshot, repository set-up and isolation
// methods: each checks its request, then hands plain values to the module
// that does the work.

/** An optional text of a request: absent, null or empty means none. */
function optional(/** @type {unknown} */ value, /** @type {(value: unknown) => string} */ check) {
  return value === undefined || value === null || value === '' ? null : check(value);
}

/**
 * Folder, branch tree, snapshot, repository set-up and isolation methods.
 * @param {{ env: NodeJS.ProcessEnv, log: (text: string) => void }} context
 * @returns {Record<string, (params: any) => unknown>}
 */
export function coreGitMethods({ env }) {
  const branch = (/** @type {any} */ params) => checkedBranchName(params.branch);
  return {
    gitFennickTree: (params) => readGitTree(checkedFolder(params.cwd), { fetchRemote: params.fetchRemote === true }),
    gitCreateBranch: (params) =>
      createBranch(checkedFolder(params.cwd), {
        branch: branch(params),
        base: checkedBranchOrCommit(params.base, 'del branch di partenza'),
      }),
    gitCheckoutBranch: (params) => checkoutBranch(checkedFolder(params.cwd), { branch: branch(params) }),
    gitPushBranch: (params) =>
      pushBranch(
        checkedFolder(params.cwd),
        { branch: branch(params), dropLocal: params.dropLocal === true },
        operationMode(params),
        env,
      ),
    gitSyncBranch: (params) => syncBranch(checkedFolder(params.cwd), { branch: branch(params) }, operationMode(params)),
    gitDeleteBranch: (params) => deleteBranch(checkedFolder(params.cwd), { branch: branch(params) }, env),
    gitPreviewBranch: (params) =>
      previewBranch(
        checkedFolder(params.cwd),
        {
          branch: branch(params),
          base: optional(params.base, (value) => checkedBranchOrCommit(value, 'del branch di partenza')),
          sourceCommit: optional(params.sourceCommit, (value) => checkedCommitId(value)),
        },
        operationMode(params),
      ),
    gitSnapshot: (params) => workingSnapshot(checkedFolder(params.cwd)),
    gitBranchSnapshot: (params) =>
      branchSnapshot(checkedFolder(params.cwd), {
        branch: checkedBranchOrCommit(params.branch),
        base: optional(params.base, (value) => checkedBranchOrCommit(value, 'del branch di confronto')),
        taskId: optional(params.taskId, checkedTaskId),
        fetchRemote: params.fetchRemote === true,
        env,
      }),
    gitEnsureRepo: (params) => {
      if (typeof params.initialize !== 'boolean') throw new GitInputError('Manca "initialize" (vero o falso).');
      return ensureRepo(checkedFolder(params.cwd), { initialize: params.initialize });
    },
    isolationStatus: createIsolationStatus(env),
    cleanupTaskWorktree: async (params) => {
      await cleanupTaskWorktree(checkedFolder(params.cwd), checkedTaskId(params.taskId), {
        force: params.force === true,
        env,
      });
      return null;
    },
  };
}
