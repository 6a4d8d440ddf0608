import {
  CHANGELOG_FILE,
  checkedChangelogTasks,
  checkedVersion,
  commitsBetween,
  proposedVersion,
  refreshUnreleasedChangelog,
  releaseCommitMessage,
  releaseTags,
  renderNotes,
  withNewestSection,
} from './changelog.mjs';
import { operationMode } from './identity.mjs';
import { advanceBranch, branchHead, commitFileChange, fileAt, pushRefspecs, shortId } from './plumbing.mjs';
import { checkedBranchName, checkedFolder, GitInputError } from './refs.mjs';
import { operationError, primaryRemote, repositoryRoot } from './repo.mjs';
import { gitOutput, NETWORK_TIMEOUT_MS, runGit } from './run.mjs';

// Releases of a project's release branch: a version tag ("v1.2.3", annotated
// with the release notes) on the branch's head, after a release commit that
// writes CHANGELOG.md when the project keeps one; publishing pushes branch
// and tag. A head that moved since the person looked refuses the step.

const HISTORY_PAGE = 20;
const EMPTY_TREE = '4b825dc642cb6eb9a060e54bf8d69288fbee4904';

/** @type {Record<string, (request: ReleaseRequest) => Promise<object>>} */
const ACTIONS = {
  history: releaseHistory,
  details: releaseDetails,
  preview: releasePreview,
  create: createRelease,
  publish: (request) => pushRelease(request, { withBranch: true }),
  pushTag: (request) => pushRelease(request, { withBranch: false }),
  update: updateChangelog,
  preparePlanChangelog: preparePlanChangelog,
};

/**
 * @typedef {object} ReleaseRequest
 * @property {string} cwd
 * @property {string} branch
 * @property {Record<string, any>} params
 * @property {import('./plumbing.mjs').GitMode} mode
 */

/** The "gitProjectRelease" method: one release action on the folder's release branch. */
export async function projectRelease(/** @type {Record<string, any>} */ params) {
  const action = ACTIONS[params.action];
  if (!Object.hasOwn(ACTIONS, params.action) || !action) {
    throw new GitInputError(`Azione di release sconosciuta: ${String(params.action)}`);
  }
  const cwd = await repositoryRoot(checkedFolder(params.cwd));
  const branch = checkedBranchName(params.branch, 'del branch di release');
  return action({ cwd, branch, params, mode: operationMode(params) });
}

async function requiredHead(/** @type {string} */ cwd, /** @type {string} */ branch) {
  const head = await branchHead(cwd, branch);
  if (!head) throw operationError(`Il branch di release ${branch} non esiste.`, 'git-branch-missing');
  return head;
}

/** Refuses a step whose caller saw another head than the one there now. */
function checkExpectedHead(/** @type {unknown} */ expected, /** @type {string} */ head, /** @type {string} */ what) {
  if (expected === null || expected === undefined) return;
  if (typeof expected !== 'string' || !head.startsWith(expected) || expected.length < 7) {
    throw operationError(
      `${what} è cambiato (atteso ${shortId(String(expected))}, trovato ${shortId(head)}). Rileggi le modifiche e riprova.`,
      'release-head-moved',
    );
  }
}

async function releaseHistory(/** @type {ReleaseRequest} */ { cwd, branch, params }) {
  const offset = params.offset ?? 0;
  if (!Number.isSafeInteger(offset) || offset < 0) throw new GitInputError(`offset non valido: ${String(offset)}`);
  const all = await releaseTags(cwd, await requiredHead(cwd, branch));
  const page = all.slice(offset, offset + HISTORY_PAGE);
  return {
    releases: page.map(({ tag, version, date, head }) => ({ tag, version, date, head })),
    nextOffset: offset + HISTORY_PAGE < all.length ? offset + HISTORY_PAGE : null,
  };
}

async function findRelease(/** @type {string} */ cwd, /** @type {string} */ version) {
  const release = (await releaseTags(cwd, null)).find((candidate) => candidate.version === version);
  if (!release) throw operationError(`La release ${version} non esiste.`, 'release-missing');
  return release;
}

/**
 * Whether the tag on the remote is this one: "published", "conflict" (the
 * remote tag names another commit), "local", "no-remote" or "unknown" when
 * the remote cannot be read.
 */
async function remoteTagStatus(/** @type {string} */ cwd, /** @type {{ tag: string, head: string }} */ release) {
  const remote = await primaryRemote(cwd);
  if (!remote) return 'no-remote';
  const ref = `refs/tags/${release.tag}`;
  const result = await runGit(cwd, ['ls-remote', remote, '--', ref, `${ref}^{}`], {
    allowFailure: true,
    timeoutMs: NETWORK_TIMEOUT_MS,
  });
  if (result.code !== 0) return 'unknown';
  const remoteIds = new Map(
    result.stdout
      .split('\n')
      .filter(Boolean)
      .map((line) => /** @type {[string, string]} */ (line.split('\t').reverse())),
  );
  const remoteHead = remoteIds.get(`${ref}^{}`) ?? remoteIds.get(ref);
  if (!remoteHead) return 'local';
  return remoteHead === release.head ? 'published' : 'conflict';
}

async function releaseDetails(/** @type {ReleaseRequest} */ { cwd, params }) {
  const release = await findRelease(cwd, checkedVersion(params.version));
  const [previous] = (await releaseTags(cwd, release.head)).filter((other) => other.head !== release.head);
  const from = previous?.head ?? null;
  const notes = release.annotated
    ? await gitOutput(cwd, ['for-each-ref', '--format=%(contents)', `refs/tags/${release.tag}`])
    : renderNotes(await commitsBetween(cwd, from, release.head), []);
  const range = from ? `${from}..${release.head}` : release.head;
  const files = await gitOutput(cwd, ['diff', '--name-only', '-z', from ?? EMPTY_TREE, release.head, '--']);
  return {
    tag: release.tag,
    version: release.version,
    date: release.date,
    head: release.head,
    commitCount: Number(await gitOutput(cwd, ['rev-list', '--count', range, '--'])),
    fromTag: previous?.tag ?? null,
    remoteStatus: await remoteTagStatus(cwd, release),
    notes: notes.trim(),
    files: files.split('\0').filter(Boolean),
  };
}

async function releasePreview(/** @type {ReleaseRequest} */ { cwd, branch, params }) {
  const head = await requiredHead(cwd, branch);
  const [last] = await releaseTags(cwd, head);
  const commits = await commitsBetween(cwd, last?.head ?? null, head);
  const pending = Number(await gitOutput(cwd, ['rev-list', '--count', last ? `${last.head}..${head}` : head, '--']));
  const lastRelease = last
    ? {
        head: last.head,
        tag: last.tag,
        version: last.version,
        published: (await remoteTagStatus(cwd, last)) === 'published',
      }
    : null;
  return {
    version: proposedVersion(last?.version ?? null, commits),
    head,
    lastVersion: last?.version ?? null,
    lastRelease,
    notes: renderNotes(commits, checkedChangelogTasks(params.changelogTasks)),
    hasChanges: pending > 0,
  };
}

async function createRelease(/** @type {ReleaseRequest} */ { cwd, branch, params, mode }) {
  const version = checkedVersion(params.version);
  const tag = `v${version}`;
  checkedBranchName(tag, 'del tag');
  if ((await releaseTags(cwd, null)).some((release) => release.version === version)) {
    throw operationError(`Il tag ${tag} esiste già.`, 'release-exists');
  }
  const head = await requiredHead(cwd, branch);
  checkExpectedHead(params.expectedHead, head, `Il branch ${branch}`);
  const [last] = await releaseTags(cwd, head);
  if (last && last.head === head) throw operationError('Nessuna modifica da rilasciare.', 'release-empty');
  const notes = renderNotes(
    await commitsBetween(cwd, last?.head ?? null, head),
    checkedChangelogTasks(params.changelogTasks),
  );
  let releaseHead = head;
  if (params.changelogEnabled === true) {
    const date = new Date().toISOString().slice(0, 10);
    const content = withNewestSection(await fileAt(cwd, head, CHANGELOG_FILE), `## ${version} - ${date}`, notes);
    const message = releaseCommitMessage(version);
    const commit = await commitFileChange(cwd, { parent: head, file: CHANGELOG_FILE, content, message, env: mode.env });
    if (commit) {
      await advanceBranch(cwd, branch, head, commit, mode);
      releaseHead = commit;
    }
  }
  await runGit(cwd, [...mode.prefix, 'tag', '-a', '-F', '-', '--', tag, releaseHead], {
    env: mode.env,
    input: `${notes}\n`,
  });
  return { tag, version, head: releaseHead, published: false };
}

/** "publish" pushes the branch and the tag together, "pushTag" the tag alone; git refuses to overwrite a remote tag. */
async function pushRelease(
  /** @type {ReleaseRequest} */ { cwd, branch, params, mode },
  /** @type {{ withBranch: boolean }} */ { withBranch },
) {
  const release = await findRelease(cwd, checkedVersion(params.version));
  checkExpectedHead(params.expectedHead, release.head, `Il tag ${release.tag}`);
  const remote = await primaryRemote(cwd);
  if (!remote) throw operationError('Nessun remote origin configurato.', 'git-no-remote');
  const refspecs = [`refs/tags/${release.tag}:refs/tags/${release.tag}`];
  if (withBranch) refspecs.unshift(`refs/heads/${branch}:refs/heads/${branch}`);
  await pushRefspecs(cwd, remote, refspecs, mode);
  return { tag: release.tag, version: release.version, head: release.head, published: true };
}

async function updateChangelog(/** @type {ReleaseRequest} */ { cwd, branch, params, mode }) {
  const tasks = checkedChangelogTasks(params.changelogTasks);
  const commit = await refreshUnreleasedChangelog(cwd, { branch, tasks, mode });
  return { head: commit ?? (await requiredHead(cwd, branch)), changed: commit !== null };
}

/** The plan's feature branch gets the changelog its merge into the release branch will carry. */
async function preparePlanChangelog(/** @type {ReleaseRequest} */ request) {
  const head = await requiredHead(request.cwd, request.branch);
  checkExpectedHead(request.params.expectedHead, head, `Il branch ${request.branch}`);
  if (request.params.changelogEnabled !== true) return { head };
  return updateChangelog(request);
}
