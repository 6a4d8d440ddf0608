import { isCommitId } from './refs.mjs';
import { changedFileCount, fetchRemote, mapLimited, pickRemote, repositoryRoot } from './repo.mjs';
import { gitOutput, runGit } from './run.mjs';

// The branch picture of one folder. A branch's parent is what this host
// recorded when it created the branch (branch.<name>.plinthwickBase and
// branch.<name>.plinthwickBaseCommit in the repository's config, which git
// drops together with the branch); a branch the host did not create starts
// from the default branch. The picture costs a fixed handful of git
// processes plus one count per branch that differs from its parent.

export const PREVIEW_BRANCH = 'preview';
/** How many of the default branch's newest commits the tree lists. */
export const DEFAULT_BRANCH_COMMIT_LIMIT = 1000;
const PARALLEL_GIT = 8;

const REF_FIELDS = [
  '%(refname)',
  '%(objectname)',
  '%(objectname:short)',
  '%(committerdate:iso-strict)',
  '%(upstream)',
  '%(upstream:track,nobracket)',
  '%(symref)',
  '%(HEAD)',
  '%(worktreepath)',
  '%(contents:subject)',
];
const REF_FORMAT = `${REF_FIELDS.join('%1f')}%1e`;

/**
 * @typedef {object} BranchRow
 * @property {string} name
 * @property {string} sha
 * @property {string} shortSha
 * @property {string} subject
 * @property {string} date
 * @property {string | null} parent
 * @property {string | null} baseCommit
 * @property {boolean} current
 * @property {boolean} merged
 * @property {boolean} local
 * @property {number} [dirty]
 * @property {number} ahead
 * @property {number} behind
 * @property {number} [aheadDefault]
 * @property {number} [behindDefault]
 * @property {string | null} upstream
 * @property {number} aheadRemote
 * @property {number} behindRemote
 * @property {boolean} pushed
 */

/**
 * @typedef {object} GitTree
 * @property {string | null} defaultBranch
 * @property {string | null} current
 * @property {boolean} hasRemote
 * @property {string} [remoteError]
 * @property {BranchRow[]} branches
 * @property {BranchRow[]} remoteBranches
 * @property {string[]} defaultBranchCommits
 * @property {{ branch: string, source: string | null, base: string | null, current: boolean }} [preview]
 */

/**
 * Records where a branch the host creates starts from.
 * @param {string} cwd
 * @param {string} branch a checked branch name
 * @param {{ base?: string | null, baseCommit?: string | null, previewSource?: string | null }} record
 */
export async function recordBranchBase(cwd, branch, { base, baseCommit, previewSource }) {
  /** @type {Array<[string, string | null | undefined]>} */
  const entries = [
    ['plinthwickBase', base],
    ['plinthwickBaseCommit', baseCommit],
    ['plinthwickPreviewSource', previewSource],
  ];
  for (const [key, value] of entries) {
    if (value === undefined) continue;
    const name = `branch.${branch}.${key}`;
    if (value === null) await runGit(cwd, ['config', '--unset', '--', name], { allowFailure: true });
    else await runGit(cwd, ['config', '--', name, value]);
  }
}

/**
 * @typedef {object} BranchRecord
 * @property {string} [base]
 * @property {string} [baseCommit]
 * @property {string} [previewSource]
 */

/**
 * Every branch's recorded base, and git's configured default branch name.
 * @param {string} cwd
 */
export async function readBranchRecords(cwd) {
  const { stdout } = await runGit(
    cwd,
    ['config', '-z', '--get-regexp', '^(branch\\..*\\.plinthwick|init\\.defaultbranch$)'],
    {
      allowFailure: true,
    },
  );
  /** @type {Map<string, BranchRecord>} */
  const records = new Map();
  let initDefault = null;
  for (const entry of stdout.split('\0')) {
    const newline = entry.indexOf('\n');
    if (newline < 0) continue;
    const key = entry.slice(0, newline);
    const value = entry.slice(newline + 1);
    if (key === 'init.defaultbranch') {
      initDefault = value;
      continue;
    }
    const dot = key.lastIndexOf('.');
    const branch = key.slice('branch.'.length, dot);
    const record = records.get(branch) ?? {};
    const variable = key.slice(dot + 1);
    if (variable === 'plinthwickbase') record.base = value;
    else if (variable === 'plinthwickbasecommit' && isCommitId(value)) record.baseCommit = value;
    else if (variable === 'plinthwickpreviewsource') record.previewSource = value;
    records.set(branch, record);
  }
  return { records, initDefault };
}

/**
 * @typedef {object} RefLine
 * @property {string} refname
 * @property {string} sha
 * @property {string} shortSha
 * @property {string} date
 * @property {string} upstream
 * @property {string} track
 * @property {string} symref
 * @property {boolean} head
 * @property {string} worktreePath
 * @property {string} subject
 */

/** @returns {Promise<RefLine[]>} */
async function readRefs(/** @type {string} */ cwd) {
  const out = await gitOutput(cwd, ['for-each-ref', `--format=${REF_FORMAT}`, 'refs/heads', 'refs/remotes']);
  /** @type {RefLine[]} */
  const refs = [];
  for (const record of out.split('\x1e')) {
    const fields = record.replace(/^\n/, '').split('\x1f');
    if (fields.length < REF_FIELDS.length) continue;
    const [refname, sha, shortSha, date, upstream, track, symref, head, worktreePath, subject] = fields;
    refs.push({ refname, sha, shortSha, date, upstream, track, symref, head: head === '*', worktreePath, subject });
  }
  return refs;
}

/** "ahead 2, behind 1" / "gone" / "" as numbers. */
export function parseTrack(/** @type {string} */ track) {
  const ahead = /ahead (\d+)/.exec(track);
  const behind = /behind (\d+)/.exec(track);
  return { ahead: ahead ? Number(ahead[1]) : 0, behind: behind ? Number(behind[1]) : 0, gone: track === 'gone' };
}

/** The short form of an upstream ref ("origin/x"), or null. */
function shortUpstream(/** @type {string} */ upstream) {
  if (upstream.startsWith('refs/remotes/')) return upstream.slice('refs/remotes/'.length);
  if (upstream.startsWith('refs/heads/')) return upstream.slice('refs/heads/'.length);
  return null;
}

/**
 * The branch that counts as the project's main line: the remote's HEAD, else
 * git's configured default name, else "main" or "master", else the checked
 * out branch, else the first one. Only a branch that exists is chosen.
 * @param {{ remoteHead: string | null, initDefault: string | null, names: Set<string>, current: string | null, first: string | null }} facts
 */
export function chooseDefaultBranch({ remoteHead, initDefault, names, current, first }) {
  for (const candidate of [remoteHead, initDefault, 'main', 'master']) {
    if (candidate && names.has(candidate)) return candidate;
  }
  return current ?? first ?? null;
}

/**
 * Commit counts between pairs of commits, each distinct pair counted once by
 * `git rev-list --left-right --count`, a few at a time.
 * @param {string} cwd
 * @param {Array<[string, string]>} pairs
 */
async function countPairs(cwd, pairs) {
  /** @type {Map<string, { ahead: number, behind: number }>} */
  const counts = new Map();
  const wanted = [];
  for (const [left, right] of pairs) {
    const key = `${left}...${right}`;
    if (left === right) counts.set(key, { ahead: 0, behind: 0 });
    else if (!counts.has(key) && !wanted.includes(key)) wanted.push(key);
  }
  await mapLimited(wanted, PARALLEL_GIT, async (key) => {
    const out = await gitOutput(cwd, ['rev-list', '--left-right', '--count', key]);
    const [ahead, behind] = out.split(/\s+/).map(Number);
    counts.set(key, { ahead, behind });
  });
  return counts;
}

/** Dirty counts of the worktrees that hold branches; a vanished worktree counts as unknown. */
async function dirtyCounts(/** @type {string[]} */ worktrees) {
  /** @type {Map<string, number>} */
  const counts = new Map();
  await mapLimited([...new Set(worktrees)], PARALLEL_GIT, async (worktree) => {
    const count = await changedFileCount(worktree).catch(() => null);
    if (count !== null) counts.set(worktree, count);
  });
  return counts;
}

/**
 * The refs split into this folder's branches and the chosen remote's.
 * @param {RefLine[]} refs
 * @param {string | null} remote
 */
function refFacts(refs, remote) {
  const remotePrefix = remote ? `refs/remotes/${remote}/` : '';
  const localRefs = refs.filter((ref) => ref.refname.startsWith('refs/heads/'));
  const remoteRefs = remote
    ? refs.filter((ref) => ref.refname.startsWith(remotePrefix) && !ref.symref && !ref.refname.endsWith('/HEAD'))
    : [];
  const localSha = new Map(localRefs.map((ref) => [ref.refname.slice('refs/heads/'.length), ref.sha]));
  const remoteSha = new Map(remoteRefs.map((ref) => [ref.refname.slice(remotePrefix.length), ref.sha]));
  const headRef = remote ? refs.find((ref) => ref.refname === `${remotePrefix}HEAD`) : undefined;
  const remoteHead = headRef?.symref.startsWith(remotePrefix) ? headRef.symref.slice(remotePrefix.length) : null;
  const currentRef = localRefs.find((ref) => ref.head);
  const current = currentRef ? currentRef.refname.slice('refs/heads/'.length) : null;
  return { remotePrefix, localRefs, remoteRefs, localSha, remoteSha, remoteHead, current };
}

/**
 * @param {ReturnType<typeof refFacts>} facts
 * @param {string | null} initDefault
 */
function defaultOfFacts(facts, initDefault) {
  const names = new Set([...facts.localSha.keys(), ...facts.remoteSha.keys()]);
  return chooseDefaultBranch({
    remoteHead: facts.remoteHead,
    initDefault,
    names,
    current: facts.current,
    first: facts.localSha.keys().next().value ?? null,
  });
}

/** The folder's default branch alone (see `chooseDefaultBranch`). */
export async function defaultBranchOf(/** @type {string} */ cwd) {
  const [remotesOut, { initDefault }, refs] = await Promise.all([
    gitOutput(cwd, ['remote']),
    readBranchRecords(cwd),
    readRefs(cwd),
  ]);
  return defaultOfFacts(refFacts(refs, pickRemote(remotesOut.split('\n').filter(Boolean))), initDefault);
}

/**
 * Reads the git tree snapshot of the folder `cwd`.
 * @param {string} cwd
 * @param {{ fetchRemote?: boolean }} [options]
 * @returns {Promise<GitTree>}
 */
export async function readGitTree(cwd, { fetchRemote: fetch = false } = {}) {
  await repositoryRoot(cwd);
  const [remotesOut, { records, initDefault }] = await Promise.all([
    gitOutput(cwd, ['remote']),
    readBranchRecords(cwd),
  ]);
  const remote = pickRemote(remotesOut.split('\n').filter(Boolean));
  const remoteError = fetch && remote ? await fetchRemote(cwd, remote) : null;
  const refs = await readRefs(cwd);

  const facts = refFacts(refs, remote);
  const { remotePrefix, localRefs, remoteRefs, localSha, remoteSha } = facts;
  const shaOf = (/** @type {string} */ name) => localSha.get(name) ?? remoteSha.get(name) ?? null;
  const current =
    facts.current ?? (await gitOutput(cwd, ['symbolic-ref', '--quiet', '--short', 'HEAD']).catch(() => null));
  const defaultBranch = defaultOfFacts(facts, initDefault);
  const names = new Set([...localSha.keys(), ...remoteSha.keys()]);

  const parentOf = (/** @type {string} */ name) => {
    if (name === defaultBranch) return null;
    const recorded = records.get(name)?.base;
    if (recorded && recorded !== name && names.has(recorded)) return recorded;
    return defaultBranch;
  };

  const rowSources = [
    ...localRefs.map((ref) => ({ ref, name: ref.refname.slice('refs/heads/'.length), local: true })),
    ...remoteRefs.map((ref) => ({
      ref,
      name: ref.refname.slice(/** @type {string} */ (remotePrefix).length),
      local: false,
    })),
  ];
  const defaultSha = defaultBranch ? shaOf(defaultBranch) : null;
  /** @type {Array<[string, string]>} */
  const pairs = [];
  for (const { ref, name } of rowSources) {
    const parent = parentOf(name);
    const parentSha = parent ? shaOf(parent) : null;
    if (parentSha) pairs.push([ref.sha, parentSha]);
    if (defaultSha && name !== defaultBranch) pairs.push([ref.sha, defaultSha]);
  }
  const [counts, dirty, defaultBranchCommits] = await Promise.all([
    countPairs(cwd, pairs),
    dirtyCounts(localRefs.map((ref) => ref.worktreePath).filter(Boolean)),
    defaultSha
      ? gitOutput(cwd, ['rev-list', `--max-count=${DEFAULT_BRANCH_COMMIT_LIMIT}`, defaultSha]).then((out) =>
          out.split('\n').filter(Boolean),
        )
      : Promise.resolve([]),
  ]);

  const rows = await mapLimited(rowSources, PARALLEL_GIT, async ({ ref, name, local }) => {
    const parent = parentOf(name);
    const parentSha = parent ? shaOf(parent) : null;
    const againstParent = parentSha ? counts.get(`${ref.sha}...${parentSha}`) : undefined;
    const ahead = againstParent?.ahead ?? 0;
    const behind = againstParent?.behind ?? 0;
    const recordedBase = local ? records.get(name)?.baseCommit : undefined;
    const track = parseTrack(ref.track);
    const upstream = local && !track.gone ? shortUpstream(ref.upstream) : null;
    /** @type {BranchRow} */
    const row = {
      name,
      sha: ref.sha,
      shortSha: ref.shortSha,
      subject: ref.subject,
      date: ref.date,
      parent,
      baseCommit: recordedBase ?? (await baseCommitOf(cwd, ref.sha, parentSha, ahead, behind)),
      current: local && ref.head,
      // contained in its parent; a branch still at the commit it was created
      // from has nothing of its own yet, so it is not "merged"
      merged: parentSha !== null && ahead === 0 && ref.sha !== recordedBase,
      local: local || localSha.has(name),
      ahead,
      behind,
      upstream,
      aheadRemote: local ? track.ahead : 0,
      behindRemote: local ? track.behind : 0,
      pushed: local ? upstream !== null && ref.upstream.startsWith('refs/remotes/') && track.ahead === 0 : true,
    };
    if (local && ref.worktreePath && dirty.has(ref.worktreePath)) row.dirty = dirty.get(ref.worktreePath);
    if (defaultSha && name !== defaultBranch) {
      const againstDefault = counts.get(`${ref.sha}...${defaultSha}`);
      row.aheadDefault = againstDefault?.ahead ?? 0;
      row.behindDefault = againstDefault?.behind ?? 0;
    }
    return row;
  });

  /** @type {GitTree} */
  const tree = {
    defaultBranch,
    current: current || null,
    hasRemote: remote !== null,
    branches: rows.filter((_row, index) => rowSources[index].local),
    remoteBranches: rows.filter((_row, index) => !rowSources[index].local),
    defaultBranchCommits,
  };
  if (remoteError) tree.remoteError = remoteError;
  if (localSha.has(PREVIEW_BRANCH)) {
    const record = records.get(PREVIEW_BRANCH) ?? {};
    tree.preview = {
      branch: PREVIEW_BRANCH,
      source: record.previewSource ?? null,
      base: record.base ?? null,
      current: current === PREVIEW_BRANCH,
    };
  }
  return tree;
}

/**
 * Where a branch the host did not create left its parent: the merge base,
 * known without asking git when one side contains the other.
 * @param {string} cwd
 * @param {string} sha
 * @param {string | null} parentSha
 * @param {number} ahead
 * @param {number} behind
 */
async function baseCommitOf(cwd, sha, parentSha, ahead, behind) {
  if (!parentSha) return null;
  if (ahead === 0) return sha;
  if (behind === 0) return parentSha;
  const { code, stdout } = await runGit(cwd, ['merge-base', sha, parentSha], { allowFailure: true });
  return code === 0 ? stdout.trim() : null;
}
