import { existingFolder } from './repo.mjs';
import { runGit } from './run.mjs';

// Makes sure a project folder is a git repository. Without `initialize` it
// only looks; with it, a folder that is not inside a repository gets
// `git init` (on "main" unless git is configured with another default).

/**
 * @param {string} cwd
 * @param {{ initialize: boolean }} request
 * @returns {Promise<{ initialized: boolean, needsInitialization: boolean }>}
 */
export async function ensureRepo(cwd, { initialize }) {
  await existingFolder(cwd);
  const inside = await runGit(cwd, ['rev-parse', '--is-inside-work-tree'], { allowFailure: true });
  if (inside.code === 0 && inside.stdout.trim() === 'true') return { initialized: false, needsInitialization: false };
  if (!initialize) return { initialized: false, needsInitialization: true };
  const configured = await runGit(cwd, ['config', '--get', 'init.defaultBranch'], { allowFailure: true });
  await runGit(cwd, ['init', '--quiet', ...(configured.code === 0 ? [] : ['--initial-branch=main'])]);
  return { initialized: true, needsInitialization: false };
}
