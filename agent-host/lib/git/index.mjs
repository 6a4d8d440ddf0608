import { coreGitMethods } from './core_methods.mjs';
import { flowGitMethods } from './flow_methods.mjs';

/**
 * The host's git methods by name: the folder, branch and snapshot methods
 * and the task-branch, merge and release flows built on them.
 * @param {{ env: NodeJS.ProcessEnv, log: (text: string) => void }} context
 * @returns {Record<string, (params: any) => unknown>}
 */
export function createGitMethods(context) {
  return { ...coreGitMethods(context), ...flowGitMethods(context) };
}
