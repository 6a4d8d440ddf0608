import { advanceBranch, branchHead, commitFileChange, fileAt } from './plumbing.mjs';
import { GitInputError } from './refs.mjs';
import { operationError } from './repo.mjs';
import { gitOutput } from './run.mjs';

// Release notes and CHANGELOG.md are written from the commit subjects: the
// Conventional type sorts a change into its heading, a task's recorded head
// commit adds the task's number, and the generated part stands between two
// markers so the web UI can tell it from text people wrote around it.

export const CHANGELOG_FILE = 'CHANGELOG.md';
export const CHANGELOG_START = '<!-- plinthwick:changelog:start -->';
export const CHANGELOG_END = '<!-- plinthwick:changelog:end -->';

const HEADINGS = [
  ['breaking', 'Breaking changes'],
  ['added', 'Added'],
  ['fixed', 'Fixed'],
  ['changed', 'Changed'],
];
const CONVENTIONAL_SUBJECT = /^([a-z]+)(?:\([^()\r\n]*\))?(!)?:\s+(.+)$/;
const UNRELEASED_HEADING = /^## \[?unreleased\]?\s*$/i;
const VERSION = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)$/;
const CHANGELOG_COMMIT_MESSAGE = 'docs: aggiorna CHANGELOG.md';
export const releaseCommitMessage = (/** @type {string} */ version) => `chore(release): ${version}`;

/** The host's own bookkeeping commits, which no reader needs in the notes. */
const isBookkeeping = (/** @type {string} */ subject) =>
  subject === CHANGELOG_COMMIT_MESSAGE || subject.startsWith(releaseCommitMessage(''));

/**
 * The commits `to` has and `from` has not (all of `to` without `from`),
 * merges left out: their subjects say nothing a reader needs.
 * @param {string} cwd
 * @param {string | null} from
 * @param {string} to
 * @returns {Promise<Array<{ sha: string, subject: string, body: string }>>}
 */
export async function commitsBetween(cwd, from, to) {
  const range = from ? [`${from}..${to}`] : [to];
  const text = await gitOutput(cwd, ['log', '--no-merges', '--format=%H%x1f%s%x1f%b%x1e', ...range, '--']);
  return text
    .split('\x1e')
    .map((record) => record.replace(/^\n/, ''))
    .filter(Boolean)
    .map((record) => {
      const [sha, subject, body] = record.split('\x1f');
      return { sha, subject, body: body ?? '' };
    })
    .filter((commit) => !isBookkeeping(commit.subject));
}

/**
 * The task numbers by their recorded head commit, from the caller's list of
 * {headCommit, taskNumber}; entries of another shape are refused.
 * @param {unknown} tasks
 * @returns {Array<{ headCommit: string, taskNumber: number }>}
 */
export function checkedChangelogTasks(tasks) {
  if (tasks === null || tasks === undefined) return [];
  if (!Array.isArray(tasks)) throw new GitInputError('changelogTasks deve essere un elenco');
  return tasks.map((task) => {
    const headCommit = task?.headCommit;
    const taskNumber = task?.taskNumber;
    if (typeof headCommit !== 'string' || !/^[0-9a-f]{7,64}$/.test(headCommit) || !Number.isSafeInteger(taskNumber)) {
      throw new GitInputError(`Task del changelog non valida: ${JSON.stringify(task)}`);
    }
    return { headCommit, taskNumber };
  });
}

/** Which heading a commit belongs under, and its text there. */
function classify(/** @type {{ subject: string, body: string }} */ commit) {
  const match = CONVENTIONAL_SUBJECT.exec(commit.subject);
  const breaking = Boolean(match?.[2]) || /^BREAKING[ -]CHANGE:/m.test(commit.body);
  const text = match ? match[3] : commit.subject;
  if (breaking) return { kind: 'breaking', text };
  if (match?.[1] === 'feat') return { kind: 'added', text };
  if (match?.[1] === 'fix') return { kind: 'fixed', text };
  return { kind: 'changed', text };
}

/**
 * The generated notes of `commits`, between the markers.
 * @param {Array<{ sha: string, subject: string, body: string }>} commits
 * @param {Array<{ headCommit: string, taskNumber: number }>} tasks
 */
export function renderNotes(commits, tasks) {
  /** @type {Record<string, string[]>} */
  const groups = { breaking: [], added: [], fixed: [], changed: [] };
  for (const commit of commits) {
    const { kind, text } = classify(commit);
    const numbers = tasks.filter((task) => commit.sha.startsWith(task.headCommit)).map((task) => `#${task.taskNumber}`);
    groups[kind].push(`- ${text} (${[commit.sha.slice(0, 8), ...numbers].join(', ')})`);
  }
  const sections = HEADINGS.filter(([kind]) => groups[kind].length > 0).map(
    ([kind, heading]) => `### ${heading}\n\n${groups[kind].join('\n')}\n`,
  );
  return [CHANGELOG_START, ...sections, CHANGELOG_END].join('\n');
}

/**
 * The next version after `last` for these commits: a breaking change raises
 * the major number (the minor one before 1.0.0), a feature the minor one,
 * anything else the patch number.
 * @param {string | null} last
 * @param {Array<{ subject: string, body: string }>} commits
 */
export function proposedVersion(last, commits) {
  if (!last) return '0.1.0';
  const [major, minor, patch] = last.split('.').map(Number);
  const kinds = new Set(commits.map((commit) => classify(commit).kind));
  if (kinds.has('breaking')) return major === 0 ? `0.${minor + 1}.0` : `${major + 1}.0.0`;
  if (kinds.has('added')) return `${major}.${minor + 1}.0`;
  return `${major}.${minor}.${patch + 1}`;
}

/** The line range [start, end) of the "Unreleased" section, or null. */
function unreleasedRange(/** @type {string[]} */ lines) {
  const start = lines.findIndex((line) => UNRELEASED_HEADING.test(line));
  if (start < 0) return null;
  const next = lines.findIndex((line, index) => index > start && line.startsWith('## '));
  return [start, next < 0 ? lines.length : next];
}

/** Where a new section goes: before the first section, else at the end. */
function firstSectionIndex(/** @type {string[]} */ lines) {
  const first = lines.findIndex((line) => line.startsWith('## '));
  return first < 0 ? lines.length : first;
}

/**
 * The body of a section with `notes` as its generated part: in place of the
 * old one between the markers, so lines people wrote around it stay.
 * @param {string[]} body
 * @param {string} notes
 */
function sectionBody(body, notes) {
  const start = body.indexOf(CHANGELOG_START);
  const end = body.indexOf(CHANGELOG_END);
  const lines =
    start >= 0 && end > start
      ? [...body.slice(0, start), ...notes.split('\n'), ...body.slice(end + 1)]
      : [...notes.split('\n'), '', ...body];
  const first = lines.findIndex((line) => line.trim() !== '');
  const last = lines.findLastIndex((line) => line.trim() !== '');
  return ['', ...lines.slice(first, last + 1), ''];
}

/**
 * CHANGELOG.md with `heading` and `notes` as its newest section: in place of
 * the "Unreleased" section when there is one, otherwise before the others.
 * @param {string | null} text the current file, null when there is none
 * @param {string} heading e.g. "## Unreleased" or "## 1.2.0 - 2026-12-15"
 * @param {string} notes
 */
export function withNewestSection(text, heading, notes) {
  const lines = (text ?? '# Changelog\n').replace(/\n+$/, '').split('\n');
  const range = unreleasedRange(lines);
  if (range) {
    lines.splice(range[0], range[1] - range[0], heading, ...sectionBody(lines.slice(range[0] + 1, range[1]), notes));
  } else {
    const at = firstSectionIndex(lines);
    const section = [heading, ...sectionBody([], notes)];
    lines.splice(at, 0, ...(at > 0 && lines[at - 1].trim() !== '' ? ['', ...section] : section));
  }
  return `${lines.join('\n').replace(/\n+$/, '')}\n`;
}

/**
 * The newest release tag reachable from `commit` with its commit, or null.
 * @param {string} cwd
 * @param {string} commit
 * @returns {Promise<{ tag: string, version: string, head: string } | null>}
 */
export async function lastReleaseBefore(cwd, commit) {
  const [newest] = await releaseTags(cwd, commit);
  return newest ?? null;
}

/**
 * Release tags ("v" + three numbers) newest first by version; with `mergedInto`
 * only those reachable from it.
 * @param {string} cwd
 * @param {string | null} mergedInto
 * @returns {Promise<Array<{ tag: string, version: string, head: string, object: string, annotated: boolean, date: string }>>}
 */
export async function releaseTags(cwd, mergedInto) {
  const format = '%(refname:strip=2)%00%(objectname)%00%(*objectname)%00%(objecttype)%00%(creatordate:iso-strict)';
  const args = ['for-each-ref', '--sort=-v:refname', `--format=${format}`];
  if (mergedInto) args.push(`--merged=${mergedInto}`);
  const text = await gitOutput(cwd, [...args, 'refs/tags/v*']);
  return text
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [tag, object, peeled, type, date] = line.split('\0');
      return { tag, version: tag.slice(1), head: peeled || object, object, annotated: type === 'tag', date };
    })
    .filter((release) => VERSION.test(release.version));
}

/** A release version ("1.2.3", a leading "v" allowed) without the "v"; anything else is refused before it can become a tag. */
export function checkedVersion(/** @type {unknown} */ value) {
  const version = typeof value === 'string' ? value.trim().replace(/^v/, '') : '';
  if (version.length > 60 || !VERSION.test(version)) {
    throw new GitInputError(`Versione non valida: ${String(value)} (usa tre numeri, per esempio 1.2.0)`);
  }
  return version;
}

/**
 * Rewrites the "Unreleased" section of CHANGELOG.md on `branch` from the
 * commits since its last release, as one commit on the branch. Answers the
 * new head, or null when the file already said exactly that.
 * @param {string} cwd
 * @param {{ branch: string, tasks: Array<{ headCommit: string, taskNumber: number }>, mode: import('./plumbing.mjs').GitMode }} change
 */
export async function refreshUnreleasedChangelog(cwd, { branch, tasks, mode }) {
  const head = await branchHead(cwd, branch);
  if (!head) throw operationError(`Il branch ${branch} non esiste.`, 'git-branch-missing');
  const last = await lastReleaseBefore(cwd, head);
  const notes = renderNotes(await commitsBetween(cwd, last?.head ?? null, head), tasks);
  const content = withNewestSection(await fileAt(cwd, head, CHANGELOG_FILE), '## Unreleased', notes);
  const commit = await commitFileChange(cwd, {
    parent: head,
    file: CHANGELOG_FILE,
    content,
    message: CHANGELOG_COMMIT_MESSAGE,
    env: mode.env,
  });
  if (!commit) return null;
  await advanceBranch(cwd, branch, head, commit, mode);
  return commit;
}
