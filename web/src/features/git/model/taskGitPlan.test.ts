import { describe, expect, it } from "vitest";
import { gitBranchRow } from "@/test/gitBranchRow";
import type { GitBranchRow, GitTreeSnapshot } from "../api";
import type { GitTask } from "./gitTask";
import { setCachedGitTree } from "./gitTreeCache";
import { cachedTaskGitPlan, taskGitPlan } from "./taskGitPlan";

const row = gitBranchRow;

const tree = (...branches: GitBranchRow[]): GitTreeSnapshot => ({
  defaultBranch: "main",
  current: "main",
  hasRemote: false,
  branches: [row("main", { parent: null }), ...branches],
  remoteBranches: [],
  defaultBranchCommits: ["main-sha"],
});

const TASK: GitTask = { id: "1a2b3c4d-0000", name: "Login", project_id: "p1", create_git_branch: true };
const DERIVED = "feature/login-1a2b3c4d";

describe("taskGitPlan", () => {
  it.each([
    {
      case: "a recorded branch ahead of main",
      task: { ...TASK, git_branch: "feature/x", git_base_branch: "main" },
      tree: tree(row("feature/x", { ahead: 2 })),
      plan: { branch: "feature/x", base: "main", missing: false, canSeeChanges: true, trialBranch: "feature/x" },
    },
    {
      case: "a recorded branch the folder no longer has",
      task: { ...TASK, git_branch: "feature/x", git_base_branch: "main" },
      tree: tree(),
      plan: { branch: "feature/x", base: "main", missing: true, canSeeChanges: false, trialBranch: null },
    },
    {
      case: "a merged task whose branch is gone",
      task: { ...TASK, git_branch: "feature/x", git_merged_at: "2026-12-01T10:00:00Z" },
      tree: tree(),
      plan: { branch: "feature/x", base: "main", missing: false, canSeeChanges: true, trialBranch: "feature/x" },
    },
    {
      case: "no branch yet and nothing of it in the folder",
      task: TASK,
      tree: tree(),
      plan: { branch: DERIVED, base: "main", missing: false, canSeeChanges: false, trialBranch: null },
    },
    {
      case: "no recorded branch, but its derived branch has work",
      task: TASK,
      tree: tree(row(DERIVED, { dirty: 1 })),
      plan: { branch: DERIVED, base: "main", missing: false, canSeeChanges: true, trialBranch: DERIVED },
    },
    {
      case: "a task that works on its base",
      task: { ...TASK, create_git_branch: false, git_branch: "main", git_base_branch: "main" },
      tree: tree(),
      plan: { branch: "main", base: null, missing: false, canSeeChanges: false, trialBranch: null },
    },
  ])("$case", ({ task, tree: folderTree, plan }) => {
    expect(taskGitPlan(task, folderTree, null, null)).toEqual(plan);
  });

  it("counts a stored diff stat as work and leaves a tree with a remote error out of the missing check", () => {
    const stored = { ...TASK, git_changed_files: 2, git_additions: 5, git_deletions: 1 };
    expect(taskGitPlan(stored, tree(), null, null)).toMatchObject({ canSeeChanges: true, trialBranch: DERIVED });
    const gone = { ...TASK, git_branch: "feature/x" };
    expect(taskGitPlan(gone, { ...tree(), remoteError: "offline" }, null, null).missing).toBe(false);
  });
});

describe("cachedTaskGitPlan", () => {
  const task = { ...TASK, git_branch: "feature/x", git_base_branch: "main" };
  const preview = (source: string) => ({ branch: "preview", source, base: "main", current: true });
  it.each([
    { case: "the folder's trial is of the task's branch", preview: preview("feature/x"), inTrial: true },
    { case: "the folder tries another branch", preview: preview("feature/y"), inTrial: false },
    { case: "nothing is on trial", preview: undefined, inTrial: false },
  ])("$case", ({ case: name, preview: shown, inTrial }) => {
    const folder = `/repos/${name}`;
    setCachedGitTree(folder, { ...tree(row("feature/x", { ahead: 1 })), preview: shown });
    expect(cachedTaskGitPlan(task, { cwd: ` ${folder} ` })).toMatchObject({ trialBranch: "feature/x", inTrial });
  });

  it("has no trial for a branch the folder no longer has, nor before the folder's tree is read", () => {
    setCachedGitTree("/repos/gone", { ...tree(), preview: preview("feature/x") });
    expect(cachedTaskGitPlan(task, { cwd: "/repos/gone" })).toMatchObject({ missing: true, inTrial: false });
    expect(cachedTaskGitPlan(task, { cwd: "/repos/unread" }).inTrial).toBe(false);
  });
});
