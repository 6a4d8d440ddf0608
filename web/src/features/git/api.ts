// The git requests of the web UI. Each wrapper builds the one request object
// its command carries and sends it through the shell bridge: the native
// command inside the desktop application, the same object posted to the
// agent host's browser road otherwise.
import { callDesktopOnly, callDualPath } from "@/platform/shell/bridge";
import type { DesktopCommandArgs, DualPathCommand } from "@/platform/shell/commandContract.generated";

/** The author of the commits a request makes; null leaves it to the git configuration. */
export type GitUser = { name: string; email: string } | null | undefined;

export type GitBranchRow = {
  name: string;
  sha: string;
  shortSha: string;
  subject: string;
  date: string;
  parent: string | null;
  baseCommit: string | null;
  current: boolean;
  merged: boolean;
  local: boolean;
  dirty?: number;
  ahead: number;
  behind: number;
  aheadDefault?: number;
  behindDefault?: number;
  upstream: string | null;
  aheadRemote: number;
  behindRemote: number;
  pushed: boolean;
};

export type GitPreviewState = { branch: string; source: string; base: string | null; current: boolean };

export type GitTreeSnapshot = {
  defaultBranch: string | null;
  current: string | null;
  hasRemote: boolean;
  remoteError?: string;
  branches: GitBranchRow[];
  remoteBranches: GitBranchRow[];
  defaultBranchCommits: string[];
  preview?: GitPreviewState;
};

export type GitFinishResult = { committed: boolean; sha: string | null; branch: string };
export type GitPushResult = GitTreeSnapshot & { localDropError: string | null };
export type GitPushedBranchSync = { pulled: boolean; reason: string };
export type GitPreviewResult = {
  tree: GitTreeSnapshot;
  branch: string;
  source: string;
  base: string | null;
  checkedOutAt?: string | null;
  sourceDirty: boolean;
};

export type GitFileChange = { path: string; status: string };
export type GitImageSide = { src?: string };
export type GitImagePair = { original?: GitImageSide; modified?: GitImageSide };

export type GitSnapshot = {
  branch?: string;
  base?: string | null;
  head?: string;
  files: GitFileChange[];
  diff: string;
  images?: Record<string, GitImagePair>;
  error?: string;
};

export type TaskDependencySource = { branch: string; headCommit: string | null };

export type DependencyConflict = {
  branch: string;
  dependencies: Array<{ sha: string } & Record<string, unknown>>;
  files: string[];
  originalHead: string;
  verificationError?: string | null;
};

export type PreparedTaskBranch = {
  branch: string;
  baseBranch: string;
  baseCommit: string | null;
  created: boolean;
  startPointContained: boolean;
  worktreePath: string;
  worktreeRelativePath: string;
  restoreBranch?: string | null;
  resolutionChecks?: string[];
  initialEmptyHead?: string | null;
  dependencyConflict?: DependencyConflict | null;
};

export type GitMergeResult = { sourceCommit: string; targetBranch: string; targetCommit: string };
export type MergeOutcome = GitTreeSnapshot & {
  mergeResult: GitMergeResult;
  defaultBranch: string | null;
  operationWarnings?: string[];
};

export type IsolationStatus = { kind: string; tool?: string | null; reason?: string | null; remote?: { kind: string } };

export type GitEnsureRepoResult = { initialized: boolean; needsInitialization: boolean };

export type ChangelogTask = { headCommit: string; taskNumber: number };

function hostRequest<T, C extends DualPathCommand>(command: C, args: DesktopCommandArgs[C]): Promise<T> {
  return callDualPath<T>(command, args as Record<string, unknown>);
}

/** The two author keys of a request, both null without an identity. */
export function authorFields(gitUser: GitUser): { authorName: string | null; authorEmail: string | null } {
  return { authorName: gitUser?.name ?? null, authorEmail: gitUser?.email ?? null };
}

export function gitSyncPushedTaskBranch(cwd: string, branchName: string, taskId: string): Promise<GitPushedBranchSync> {
  return hostRequest("git_sync_pushed_task_branch", { cwd, branchName, taskId });
}

export function gitFinishTaskBranch(
  cwd: string,
  baseBranch: string,
  commitMessage: string,
  gitUser?: GitUser,
  isolated = false,
): Promise<GitFinishResult> {
  return hostRequest("git_finish_task_branch", {
    cwd,
    baseBranch,
    commitMessage,
    ...authorFields(gitUser),
    isolated: isolated === true,
  });
}

export function cleanupTaskWorktree(cwd: string, taskId: string, options: { force?: boolean } = {}): Promise<void> {
  return hostRequest("cleanup_task_worktree", { cwd, taskId, force: options.force === true });
}

export function loadGitTreeSnapshot(cwd: string, options: { fetchRemote?: boolean } = {}): Promise<GitTreeSnapshot> {
  return hostRequest("git_fennick_tree", { cwd, fetchRemote: options.fetchRemote !== false });
}

export function gitCreateBranch(cwd: string, branch: string, base: string): Promise<GitTreeSnapshot> {
  return hostRequest("git_create_branch", { cwd, branch, base });
}

export function gitCheckoutBranch(cwd: string, branch: string): Promise<void> {
  return hostRequest("git_checkout_branch", { cwd, branch });
}

export function gitPushBranch(
  cwd: string,
  branch: string,
  options: { dropLocal?: boolean; isolated?: boolean; gitUser?: GitUser } = {},
): Promise<GitPushResult> {
  return hostRequest("git_push_branch", {
    cwd,
    branch,
    dropLocal: options.dropLocal === true,
    isolated: options.isolated === true,
    ...authorFields(options.gitUser),
  });
}

export function gitSyncBranch(cwd: string, branch: string, gitUser?: GitUser): Promise<GitTreeSnapshot> {
  return hostRequest("git_sync_branch", { cwd, branch, ...authorFields(gitUser) });
}

export function gitDeleteBranch(cwd: string, branch: string): Promise<GitTreeSnapshot> {
  return hostRequest("git_delete_branch", { cwd, branch });
}

export function gitPreviewBranch(
  cwd: string,
  branch: string,
  options: { base?: string | null; gitUser?: GitUser; sourceCommit?: string | null } = {},
): Promise<GitPreviewResult> {
  const sourceCommit = options.sourceCommit === undefined ? {} : { sourceCommit: options.sourceCommit };
  return hostRequest("git_preview_branch", {
    cwd,
    branch,
    base: options.base ?? null,
    ...authorFields(options.gitUser),
    ...sourceCommit,
  });
}

/** Checks, or with `initialize` creates, the folder's repository; outside the desktop application nothing is asked. */
export function gitEnsureRepo(cwd: string, initialize = false): Promise<GitEnsureRepoResult> {
  return callDesktopOnly<GitEnsureRepoResult>("git_ensure_repo", { cwd, initialize: initialize === true });
}

export function gitSnapshot(cwd: string): Promise<GitSnapshot> {
  return hostRequest("git_snapshot", { cwd });
}

export function loadIsolationStatus(): Promise<IsolationStatus> {
  return hostRequest("pi_isolation_status", {});
}

export function gitBranchSnapshot(
  cwd: string,
  branch: string,
  base?: string | null,
  taskId?: string | null,
  options: { fetchRemote?: boolean } = {},
): Promise<GitSnapshot> {
  return hostRequest("git_branch_snapshot", {
    cwd,
    branch,
    base: base ?? null,
    taskId: taskId ?? null,
    fetchRemote: options.fetchRemote === true,
  });
}

export type PrepareTaskBranchOptions = {
  dependencyBranches?: TaskDependencySource[] | null;
  allowConflictResolution?: boolean;
  dependencyResolution?: DependencyConflict | Record<string, unknown> | null;
  gitUser?: GitUser;
};

export function gitPrepareTaskBranch(
  cwd: string,
  branchName: string,
  baseBranch?: string | null,
  taskId?: string | null,
  isolated = false,
  requireExisting = false,
  taskHeadCommit?: string | null,
  options: PrepareTaskBranchOptions = {},
): Promise<PreparedTaskBranch> {
  return hostRequest("git_prepare_task_branch", {
    cwd,
    branchName,
    baseBranch: baseBranch ?? null,
    taskId: taskId ?? null,
    isolated: isolated === true,
    requireExisting: requireExisting === true,
    taskHeadCommit: taskHeadCommit ?? null,
    dependencyBranches: (options.dependencyBranches ?? []).map(({ branch, headCommit }) => ({
      branch,
      headCommit: headCommit ?? null,
    })),
    allowConflictResolution: options.allowConflictResolution === true,
    dependencyResolution: options.dependencyResolution ?? null,
    ...authorFields(options.gitUser),
  });
}

/** The request of one merge, every key present; the merge wrapper decides its values. */
export type GitMergeRequest = {
  cwd: string;
  source: string;
  target: string;
  expectedHeads: unknown;
  changelogTasks: ChangelogTask[] | null;
  deleteSource: boolean;
  pushTarget: boolean;
  columnMerge: unknown;
  authorName: string | null;
  authorEmail: string | null;
  changelogBranch: string | null;
  isolated: boolean;
};

export function gitMergeBranches(request: GitMergeRequest): Promise<MergeOutcome> {
  return hostRequest("git_merge_branches", request);
}

export type GitReleaseAction =
  "history" | "details" | "preview" | "create" | "publish" | "pushTag" | "update" | "preparePlanChangelog";

/** One release request: the folder, its release branch and the action; fields not given travel as null. */
export type GitReleaseRequest = {
  cwd: string;
  branch: string;
  action: GitReleaseAction;
  changelogEnabled?: boolean;
  changelogTasks?: ChangelogTask[] | null;
  version?: string | null;
  offset?: number | null;
  expectedHead?: string | null;
  gitUser?: GitUser;
};

export function gitProjectRelease<T = unknown>(request: GitReleaseRequest): Promise<T> {
  return hostRequest("git_project_release", {
    cwd: request.cwd,
    branch: request.branch,
    action: request.action,
    changelogEnabled: request.changelogEnabled === true,
    changelogTasks: request.changelogTasks ?? null,
    version: request.version ?? null,
    offset: request.offset ?? null,
    expectedHead: request.expectedHead ?? null,
    ...authorFields(request.gitUser),
  });
}
