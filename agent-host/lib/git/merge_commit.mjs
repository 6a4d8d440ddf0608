import { operationError } from './repo.mjs';
import { runGit } from './run.mjs';

// A merge of two commits made without any working tree (git merge-tree and
// commit-tree), so a branch nobody has checked out, or one the user's folder
// must not see change, can be brought up to date. A conflict leaves nothing
// behind and rejects with git's own CONFLICT lines.

/**
 * @param {string} cwd
 * @param {{ ours: string, theirs: string, message: string, prefix?: string[], env?: Record<string, string> }} merge
 *   commit ids; `ours` becomes the first parent
 * @returns {Promise<string>} the merge commit
 */
export async function mergeCommits(cwd, { ours, theirs, message, prefix = [], env = {} }) {
  const merged = await runGit(cwd, ['merge-tree', '--write-tree', '--name-only', ours, theirs], { allowFailure: true });
  if (merged.code === 1) {
    const [, ...rest] = merged.stdout.split('\n');
    const blank = rest.indexOf('');
    const files = rest.slice(0, blank < 0 ? rest.length : blank).filter(Boolean);
    const messages = rest.slice(blank + 1).filter((line) => line.startsWith('CONFLICT'));
    const error = operationError(`Conflitti nel merge (${files.join(', ')}):\n${messages.join('\n')}`, 'git-conflict');
    Object.assign(error, { files });
    throw error;
  }
  if (merged.code !== 0) throw operationError(merged.stderr.trim() || 'git merge-tree non riuscito', 'git-failed');
  const tree = merged.stdout.split('\n')[0];
  const { stdout } = await runGit(cwd, [...prefix, 'commit-tree', tree, '-p', ours, '-p', theirs, '-F', '-'], {
    input: message,
    env,
  });
  return stdout.trim();
}
