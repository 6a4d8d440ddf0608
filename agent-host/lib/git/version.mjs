import { operationError } from './repo.mjs';
import { gitOutput } from './run.mjs';

// Merges are worked out with `git merge-tree --write-tree`, which git has
// since 2.38. The installed git is asked once per host; an older one refuses
// every merge with a text that says what to install.

const MERGE_MINIMUM = [2, 38];

/**
 * Why a git of this `git --version` text cannot merge here, or null when it can.
 * @param {string} versionText
 * @returns {string | null}
 */
export function mergeGitRefusal(versionText) {
  const found = /(\d+)\.(\d+)/.exec(versionText);
  const shown = versionText.replace(/^git version\s*/, '').trim() || 'sconosciuta';
  const tooOld = `Le unioni richiedono git ${MERGE_MINIMUM.join('.')} o successivo; su questo computer c'è git ${shown}. Aggiorna git e riprova.`;
  if (!found) return tooOld;
  const [major, minor] = [Number(found[1]), Number(found[2])];
  const fits = major > MERGE_MINIMUM[0] || (major === MERGE_MINIMUM[0] && minor >= MERGE_MINIMUM[1]);
  return fits ? null : tooOld;
}

/** @type {Promise<string | null> | null} */
let refusal = null;

/** Rejects with code "git-too-old" when the installed git cannot merge; git is asked only the first time. */
export async function requireMergeCapableGit(/** @type {string} */ cwd) {
  refusal ??= gitOutput(cwd, ['--version']).then(mergeGitRefusal, (error) => {
    refusal = null; // a git that could not be asked is asked again next time
    throw error;
  });
  const text = await refusal;
  if (text) throw operationError(text, 'git-too-old');
}
