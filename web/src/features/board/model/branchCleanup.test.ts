import { describe, expect, it } from "vitest";
import { plannedCleanup, type CleanupTask } from "./branchCleanup";

const task = (id: string, extra: Partial<CleanupTask> = {}): CleanupTask => ({
  id,
  name: id,
  project_id: "p1",
  ...extra,
});

describe("git clean-up of deleted tasks", () => {
  const folderOf = (projectId: string) => (projectId === "p1" ? "/work/alfa" : null);
  const branchName = (entry: CleanupTask) => `feature/${entry.id}`;

  it("lists a branch two tasks share once, and never main, master, preview or the folder's default", () => {
    const plan = plannedCleanup(
      [
        [
          task("a", { git_branch: " feature/shared " }),
          task("a1", { parent_task_id: "a", create_git_branch: true } as Partial<CleanupTask>),
        ],
        [task("b", { git_branch: "feature/shared" })],
        [task("c", { git_branch: "develop" }), task("d", { git_branch: "main" }), task("e", { git_branch: "preview" })],
      ],
      folderOf,
      branchName,
      () => "develop",
    );
    expect(plan).toEqual([
      {
        folder: "/work/alfa",
        worktreeTaskIds: ["a", "a1", "b", "c", "d", "e"],
        branches: ["feature/shared", "feature/a1"],
      },
    ]);
  });

  it("spares the worktree of a task on a shared branch when one task is deleted on its own", () => {
    const family = [task("a", { create_git_branch: true }), task("a1", { git_branch: "main" })];
    expect(plannedCleanup([family], folderOf, branchName, () => "main", true)).toEqual([
      { folder: "/work/alfa", worktreeTaskIds: ["a"], branches: ["feature/a"] },
    ]);
  });

  it("cleans nothing for tasks without git work or without a local folder", () => {
    expect(
      plannedCleanup(
        [[task("a")], [task("b", { project_id: "p2", git_branch: "x" })]],
        folderOf,
        branchName,
        () => null,
      ),
    ).toEqual([]);
  });
});
