import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { AGENT_HOST_METHODS } from "@/platform/shell/commandContract.generated";
import {
  cleanupTaskWorktree,
  gitBranchSnapshot,
  gitCheckoutBranch,
  gitCreateBranch,
  gitDeleteBranch,
  gitEnsureRepo,
  gitFinishTaskBranch,
  gitPrepareTaskBranch,
  gitPreviewBranch,
  gitProjectRelease,
  gitPushBranch,
  gitSnapshot,
  gitSyncBranch,
  gitSyncPushedTaskBranch,
  loadGitTreeSnapshot,
  loadIsolationStatus,
} from "./api";

const user = { name: "Ada", email: "ada@example.org" };
const noAuthor = { authorName: null, authorEmail: null };
const author = { authorName: "Ada", authorEmail: "ada@example.org" };

type Case = [label: string, run: () => Promise<unknown>, command: keyof typeof AGENT_HOST_METHODS, args: object];

const cases: Case[] = [
  [
    "pushed task branch",
    () => gitSyncPushedTaskBranch("/p", "feature/x", "t1"),
    "git_sync_pushed_task_branch",
    { cwd: "/p", branchName: "feature/x", taskId: "t1" },
  ],
  [
    "finish without identity",
    () => gitFinishTaskBranch("/p", "main", "msg"),
    "git_finish_task_branch",
    { cwd: "/p", baseBranch: "main", commitMessage: "msg", ...noAuthor, isolated: false },
  ],
  [
    "finish isolated with identity",
    () => gitFinishTaskBranch("/p", "main", "msg", user, true),
    "git_finish_task_branch",
    { cwd: "/p", baseBranch: "main", commitMessage: "msg", ...author, isolated: true },
  ],
  [
    "worktree clean-up",
    () => cleanupTaskWorktree("/p", "t1"),
    "cleanup_task_worktree",
    { cwd: "/p", taskId: "t1", force: false },
  ],
  ["tree fetches by default", () => loadGitTreeSnapshot("/p"), "git_fennick_tree", { cwd: "/p", fetchRemote: true }],
  [
    "tree without fetch",
    () => loadGitTreeSnapshot("/p", { fetchRemote: false }),
    "git_fennick_tree",
    { cwd: "/p", fetchRemote: false },
  ],
  [
    "create branch",
    () => gitCreateBranch("/p", "b", "main"),
    "git_create_branch",
    { cwd: "/p", branch: "b", base: "main" },
  ],
  ["checkout", () => gitCheckoutBranch("/p", "b"), "git_checkout_branch", { cwd: "/p", branch: "b" }],
  [
    "push defaults",
    () => gitPushBranch("/p", "b"),
    "git_push_branch",
    { cwd: "/p", branch: "b", dropLocal: false, isolated: false, ...noAuthor },
  ],
  [
    "push dropping the local copy",
    () => gitPushBranch("/p", "b", { dropLocal: true, gitUser: user }),
    "git_push_branch",
    { cwd: "/p", branch: "b", dropLocal: true, isolated: false, ...author },
  ],
  ["sync", () => gitSyncBranch("/p", "b"), "git_sync_branch", { cwd: "/p", branch: "b", ...noAuthor }],
  ["delete", () => gitDeleteBranch("/p", "b"), "git_delete_branch", { cwd: "/p", branch: "b" }],
  [
    "preview leaves the source commit out",
    () => gitPreviewBranch("/p", "b"),
    "git_preview_branch",
    { cwd: "/p", branch: "b", base: null, ...noAuthor },
  ],
  [
    "preview of a commit",
    () => gitPreviewBranch("/p", "b", { base: "main", sourceCommit: "abc" }),
    "git_preview_branch",
    { cwd: "/p", branch: "b", base: "main", ...noAuthor, sourceCommit: "abc" },
  ],
  ["snapshot", () => gitSnapshot("/p"), "git_snapshot", { cwd: "/p" }],
  ["isolation", () => loadIsolationStatus(), "pi_isolation_status", {}],
  [
    "branch snapshot defaults",
    () => gitBranchSnapshot("/p", "b"),
    "git_branch_snapshot",
    { cwd: "/p", branch: "b", base: null, taskId: null, fetchRemote: false },
  ],
  [
    "branch snapshot with fetch",
    () => gitBranchSnapshot("/p", "b", "main", "t1", { fetchRemote: true }),
    "git_branch_snapshot",
    { cwd: "/p", branch: "b", base: "main", taskId: "t1", fetchRemote: true },
  ],
  [
    "prepare defaults",
    () => gitPrepareTaskBranch("/p", "feature/x"),
    "git_prepare_task_branch",
    {
      cwd: "/p",
      branchName: "feature/x",
      baseBranch: null,
      taskId: null,
      isolated: false,
      requireExisting: false,
      taskHeadCommit: null,
      dependencyBranches: [],
      allowConflictResolution: false,
      dependencyResolution: null,
      ...noAuthor,
    },
  ],
  [
    "prepare with dependencies",
    () =>
      gitPrepareTaskBranch("/p", "feature/x", "main", "t1", true, true, "h1", {
        dependencyBranches: [
          { branch: "feature/a", headCommit: null },
          { branch: "feature/b", headCommit: "c2" },
        ],
        allowConflictResolution: true,
        gitUser: user,
      }),
    "git_prepare_task_branch",
    {
      cwd: "/p",
      branchName: "feature/x",
      baseBranch: "main",
      taskId: "t1",
      isolated: true,
      requireExisting: true,
      taskHeadCommit: "h1",
      dependencyBranches: [
        { branch: "feature/a", headCommit: null },
        { branch: "feature/b", headCommit: "c2" },
      ],
      allowConflictResolution: true,
      dependencyResolution: null,
      ...author,
    },
  ],
  [
    "release history page",
    () => gitProjectRelease({ cwd: "/p", branch: "main", action: "history", offset: 20 }),
    "git_project_release",
    {
      cwd: "/p",
      branch: "main",
      action: "history",
      changelogEnabled: false,
      changelogTasks: null,
      version: null,
      offset: 20,
      expectedHead: null,
      ...noAuthor,
    },
  ],
];

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("git wrappers carry the same request on both roads", () => {
  it.each(cases)("%s inside the desktop application", async (_label, run, command, args) => {
    const fake = installFakeShell();
    fake.handle(command, () => ({ answered: command }));
    await expect(run()).resolves.toEqual({ answered: command });
    expect(fake.calls).toEqual([{ command, args }]);
  });

  it.each(cases)("%s in a browser", async (_label, run, command, args) => {
    const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => Response.json({ answered: command }));
    vi.stubGlobal("fetch", fetchMock);
    await expect(run()).resolves.toEqual({ answered: command });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("/__pi");
    expect(JSON.parse(String(init?.body))).toEqual({ ...args, method: AGENT_HOST_METHODS[command] });
  });
});

describe("repository check", () => {
  it("always sends initialize inside the desktop application", async () => {
    const fake = installFakeShell();
    fake.handle("git_ensure_repo", () => ({ initialized: false, needsInitialization: true }));
    await expect(gitEnsureRepo("/p")).resolves.toEqual({ initialized: false, needsInitialization: true });
    await gitEnsureRepo("/p", true);
    expect(fake.calls.map((call) => call.args)).toEqual([
      { cwd: "/p", initialize: false },
      { cwd: "/p", initialize: true },
    ]);
  });

  it("asks nothing in a browser", async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    await expect(gitEnsureRepo("/p", true)).resolves.toEqual({ initialized: false, needsInitialization: false });
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
