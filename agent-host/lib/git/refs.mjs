import path from 'node:path';

// Names and paths that come from other people (a colleague's project settings,
// a column's target branch, a remote run's answer) reach git only once they are
// checked here; the callers then pass them after "--" or as full refs, so none
// can ever be read as an option.

export class GitInputError extends Error {
  /** @param {string} message */
  constructor(message) {
    super(message);
    this.name = 'GitInputError';
    this.code = 'git-invalid-input';
  }
}

/**
 * Why `name` is not a valid branch name (git check-ref-format --branch, plus
 * no leading "-"), or null when it is.
 * @param {unknown} name
 * @returns {string | null}
 */
export function branchNameProblem(name) {
  if (typeof name !== 'string' || name.length === 0) return 'il nome del branch è vuoto';
  if (name.startsWith('-')) return 'il nome del branch non può iniziare con "-"';
  if (name === 'HEAD' || name === '@') return `"${name}" non è un nome di branch`;
  // eslint-disable-next-line no-control-regex -- control characters are exactly what git refuses
  if (/[\x00-\x20\x7f~^:?*[\\]/.test(name)) return 'il nome del branch contiene caratteri non ammessi';
  if (name.includes('..')) return 'il nome del branch non può contenere ".."';
  if (name.includes('@{')) return 'il nome del branch non può contenere "@{"';
  if (name.startsWith('/') || name.endsWith('/') || name.includes('//')) return 'il nome del branch ha una parte vuota';
  if (name.endsWith('.')) return 'il nome del branch non può finire con "."';
  for (const part of name.split('/')) {
    if (part.startsWith('.')) return 'una parte del nome del branch inizia con "."';
    if (part.endsWith('.lock')) return 'una parte del nome del branch finisce con ".lock"';
  }
  return null;
}

/** The name itself, or a GitInputError saying what is wrong with it. */
export function checkedBranchName(/** @type {unknown} */ name, what = 'branch') {
  const problem = branchNameProblem(name);
  if (problem) throw new GitInputError(`Nome ${what} non valido (${String(name)}): ${problem}`);
  return /** @type {string} */ (name);
}

/** A commit id as git prints it (abbreviated or full, SHA-1 or SHA-256). */
export function isCommitId(/** @type {unknown} */ value) {
  return typeof value === 'string' && /^[0-9a-f]{4,64}$/.test(value);
}

export function checkedCommitId(/** @type {unknown} */ value, what = 'commit') {
  if (!isCommitId(value)) throw new GitInputError(`Identificativo di ${what} non valido: ${String(value)}`);
  return /** @type {string} */ (value);
}

/** The absolute folder a request names; it must be an absolute path. */
export function checkedFolder(/** @type {unknown} */ cwd) {
  if (typeof cwd !== 'string' || cwd.length === 0 || cwd.includes('\0') || !path.isAbsolute(cwd)) {
    throw new GitInputError(`Cartella non valida: ${String(cwd)}`);
  }
  return path.resolve(cwd);
}

/**
 * A path inside the repository at `root`, relative to it; a path that would
 * leave the repository (through ".." or by being absolute elsewhere) is refused.
 * @param {string} root
 * @param {unknown} relative
 */
export function checkedPathInside(root, relative) {
  if (typeof relative !== 'string' || relative.length === 0 || relative.includes('\0')) {
    throw new GitInputError(`Percorso non valido: ${String(relative)}`);
  }
  const resolved = path.resolve(root, relative);
  const inside = path.relative(root, resolved);
  if (inside === '' || inside.startsWith('..') || path.isAbsolute(inside)) {
    throw new GitInputError(`Il percorso è fuori dal progetto: ${relative}`);
  }
  return inside;
}
