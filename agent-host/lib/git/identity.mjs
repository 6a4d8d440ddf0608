import { GitInputError } from './refs.mjs';

// Who a commit of the host is by, and the isolated mode. Work done for
// another member (their runs, merges they asked for) never runs the
// repository's hooks: a hooks folder can be tracked content (core.hooksPath
// pointing into the project), so another member's branch could otherwise
// run its own code on this computer, outside any container.

export const ISOLATED_GIT_ARGS = ['-c', 'core.hooksPath=/dev/null'];

/**
 * @param {unknown} value
 * @param {string} what
 * @returns {string | null}
 */
function identityPart(value, what) {
  if (value === null || value === undefined) return null;
  // eslint-disable-next-line no-control-regex -- a newline or other control character would corrupt the commit header
  if (typeof value !== 'string' || value.length > 256 || /[\x00-\x1f\x7f<>]/.test(value)) {
    throw new GitInputError(`${what} non valido per i commit: ${String(value)}`);
  }
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

/**
 * The environment that makes git's commits carry the requested author (and
 * committer); empty when none is given, so git's own configuration applies.
 * @param {{ authorName?: unknown, authorEmail?: unknown }} params
 * @returns {Record<string, string>}
 */
export function authorEnv({ authorName, authorEmail }) {
  const name = identityPart(authorName, 'Nome autore');
  const email = identityPart(authorEmail, 'E-mail autore');
  /** @type {Record<string, string>} */
  const env = {};
  if (name) Object.assign(env, { GIT_AUTHOR_NAME: name, GIT_COMMITTER_NAME: name });
  if (email) Object.assign(env, { GIT_AUTHOR_EMAIL: email, GIT_COMMITTER_EMAIL: email });
  return env;
}

/**
 * How one operation runs git: the arguments that go before the command and
 * the environment, from the request's isolated flag and author.
 * @param {{ isolated?: unknown, authorName?: unknown, authorEmail?: unknown }} params
 */
export function operationMode(params) {
  return {
    isolated: params.isolated === true,
    prefix: params.isolated === true ? ISOLATED_GIT_ARGS : [],
    env: authorEnv(params),
  };
}
