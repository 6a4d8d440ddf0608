import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import type { GitTreeSnapshot } from "../api";
import { setCachedGitTree, settledGitTree } from "../model/gitTreeCache";
import { clearTaskMergedMark, markTaskMerged, setTaskMerging } from "../model/mergedMarks";
import { useTaskGitMarks } from "./useTaskGitMarks";

const tree: GitTreeSnapshot = {
  defaultBranch: "main",
  current: "main",
  hasRemote: false,
  branches: [{ name: "main" }, { name: "feature/kept-bbbbbbbb", merged: true }] as GitTreeSnapshot["branches"],
  remoteBranches: [],
  defaultBranchCommits: [],
};

const tasks = [
  { id: "aaaaaaaa-1", name: "Persa", project_id: "p1", git_branch: "feature/gone-aaaaaaaa" },
  { id: "bbbbbbbb-2", name: "Unita", project_id: "p1", git_branch: "feature/kept-bbbbbbbb" },
  { id: "cccccccc-3", name: "Altrove", project_id: "p2", git_branch: "feature/far-cccccccc" },
];

describe("useTaskGitMarks", () => {
  it("follows the folder's tree and the page's merges for every card at once", () => {
    const folders = { p1: "/marks" };
    const { result } = renderHook(() => useTaskGitMarks(tasks, folders));
    // Before the folder's tree is known nothing is called missing.
    expect([...result.current.missing]).toEqual([]);

    act(() => setCachedGitTree("/marks", tree));
    const afterTree = result.current;
    expect([...afterTree.missing]).toEqual(["aaaaaaaa-1"]);
    expect([...afterTree.merged]).toEqual(["bbbbbbbb-2"]);

    act(() => setCachedGitTree("/marks", { ...tree }));
    expect(result.current).toBe(afterTree);

    act(() => {
      setTaskMerging("aaaaaaaa-1", true);
      markTaskMerged("cccccccc-3");
    });
    expect([...result.current.merging]).toEqual(["aaaaaaaa-1"]);
    expect([...result.current.merged].sort()).toEqual(["bbbbbbbb-2", "cccccccc-3"]);

    act(() => {
      setTaskMerging("aaaaaaaa-1", false);
      markTaskMerged("aaaaaaaa-1");
      clearTaskMergedMark("cccccccc-3");
    });
    expect([...result.current.merging]).toEqual([]);
    expect([...result.current.missing]).toEqual([]);
    expect([...result.current.merged].sort()).toEqual(["aaaaaaaa-1", "bbbbbbbb-2"]);
  });

  it("reads a folder again at once when a card names a branch its fresh tree lacks, and marks nothing missing meanwhile", async () => {
    const fake = installFakeShell();
    const made = { id: "dddddddd-4", name: "Nuova", project_id: "p1", git_branch: "feature/new-dddddddd" };
    fake.handle("git_fennick_tree", () => ({ ...tree, branches: [...tree.branches, { name: made.git_branch }] }));
    setCachedGitTree("/after-run", tree);
    const { result } = renderHook(() => useTaskGitMarks([made], { p1: "/after-run" }));
    expect([...result.current.missing]).toEqual([]);
    await waitFor(() => expect(settledGitTree("/after-run")?.branches).toHaveLength(3));
    expect(fake.calls.filter((call) => call.command === "git_fennick_tree")).toHaveLength(1);
    expect([...result.current.missing]).toEqual([]);
  });
});
