import { mergeBranches } from './merge.mjs';
import { projectRelease } from './release.mjs';
import { finishTaskBranch, prepareTaskBranch, syncPushedTaskBranch } from './task_branch.mjs';

/**
 * Task branch preparation and finishing, merges and releases.
 * @param {{ env: NodeJS.ProcessEnv, log: (text: string) => void }} context
 * @returns {Record<string, (params: any) => unknown>}
 */
export function flowGitMethods(context) {
  return {
    gitPrepareTaskBranch: (params) => prepareTaskBranch(params, context),
    gitFinishTaskBranch: (params) => finishTaskBranch(params),
    gitSyncPushedTaskBranch: (params) => syncPushedTaskBranch(params),
    gitMergeBranches: (params) => mergeBranches(params),
    gitProjectRelease: (params) => projectRelease(params),
  };
}
