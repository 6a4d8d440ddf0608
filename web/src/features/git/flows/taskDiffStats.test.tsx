import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderHook, waitFor } from "@testing-library/react";
import { installFakeShell } from "@/test/fakeShell";

const rpc = vi.fn();
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: { rpc: (...args: unknown[]) => rpc(...args) },
}));

const { useTaskDiffStats } = await import("./taskDiffStats");

const DIFF = ["diff --git a/a b/a", "--- a/a", "+++ b/a", "@@ -1 +1 @@", "-- old", "+++new"].join("\n");
const projects = { p1: { folder: "/repo", conventionsEnabled: false } };

beforeEach(() => {
  rpc.mockReset();
  rpc.mockResolvedValue({ data: null, error: null });
});

describe("useTaskDiffStats", () => {
  it("computes an idle task without a stored stat once and writes it", async () => {
    const fake = installFakeShell();
    fake.handle("git_branch_snapshot", () => ({ files: [{ path: "a", status: "M" }], diff: DIFF }));
    const tasks = [
      { id: "t1", name: "Uno", project_id: "p1", git_branch: "feature/uno", git_base_branch: "main" },
      {
        id: "t2",
        name: "Due",
        project_id: "p1",
        git_branch: "feature/due",
        git_changed_files: 4,
        git_additions: 1,
        git_deletions: 0,
      },
      { id: "t3", name: "Tre", project_id: "other", git_branch: "feature/tre" },
    ];
    const { result } = renderHook(() => useTaskDiffStats(tasks, projects, [], true, "acc"));
    await waitFor(() => expect(result.current.t1).toEqual({ files: 1, additions: 1, deletions: 1 }));
    expect(result.current.t2).toEqual({ files: 4, additions: 1, deletions: 0 });
    expect(result.current.t3).toBeUndefined();
    expect(fake.calls.map((call) => call.args.branch)).toEqual(["feature/uno"]);
    await waitFor(() =>
      expect(rpc).toHaveBeenCalledWith("set_task_git_diff_stat", {
        p_account_id: "acc",
        p_task_id: "t1",
        p_files: [{ path: "a", status: "M" }],
        p_additions: 1,
        p_deletions: 1,
      }),
    );
  });

  it("recomputes a running task even with a stored stat, and writes nothing when it is unchanged", async () => {
    const fake = installFakeShell();
    fake.handle("git_branch_snapshot", () => ({ files: [{ path: "a", status: "M" }], diff: DIFF }));
    const tasks = [
      {
        id: "t1",
        name: "Uno",
        project_id: "p1",
        git_branch: "feature/uno",
        git_changed_files: 1,
        git_additions: 1,
        git_deletions: 1,
      },
    ];
    renderHook(() => useTaskDiffStats(tasks, projects, ["t1"], true, "acc"));
    await waitFor(() => expect(fake.calls).toHaveLength(1));
    expect(rpc).not.toHaveBeenCalled();
  });

  it("computes nothing outside the desktop application", () => {
    const tasks = [{ id: "t1", name: "Uno", project_id: "p1", git_branch: "feature/uno" }];
    const { result } = renderHook(() => useTaskDiffStats(tasks, projects, ["t1"], true, "acc"));
    expect(result.current).toEqual({});
  });
});
