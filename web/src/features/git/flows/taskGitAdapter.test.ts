import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";

const rpc = vi.fn();
const toastError = vi.fn();
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: { rpc: (...args: unknown[]) => rpc(...args) },
}));
vi.mock("@/features/toasts", () => ({ toast: { error: (...args: unknown[]) => toastError(...args) } }));

const { createTaskGitAdapter } = await import("./taskGitAdapter");
const { recordTaskGitLinkWithRetries } = await import("./taskGitRecords");
const { markTaskMerged, hasTaskMergedMark } = await import("../model/mergedMarks");

const TASK = { id: "t1", name: "Pagina", git_base_branch: "main", git_head_commit: "old" };
const PREPARED = {
  branch: "feature/pagina-t1",
  baseBranch: "main",
  baseCommit: "b0",
  created: true,
  startPointContained: true,
  worktreePath: "/w/t1",
  worktreeRelativePath: "w/t1",
};
const DIFF = ["diff --git a/a b/a", "--- a/a", "+++ b/a", "@@ -1 +1,2 @@", "-- x", "+++y", "+z"].join("\n");

function services() {
  return {
    runAgentTurn: vi.fn(async () => undefined),
    wasAborted: vi.fn(() => false),
    saveAgentComment: vi.fn(async () => undefined),
    postAssistantMessage: vi.fn(async () => undefined),
    refreshGitTree: vi.fn(async () => undefined),
    agentChatId: "chat1",
  };
}

function adapter(run = services()) {
  const context = {
    accountId: "acc",
    projectId: "p1",
    projectName: "Sito",
    localPath: "/repo",
    gitUser: { name: "Ada", email: "ada@example.org" },
  };
  const dependencySources = [{ branch: "feature/dep", headCommit: null }];
  return createTaskGitAdapter({ context, task: TASK, dependencySources, services: run });
}

beforeEach(() => {
  rpc.mockReset();
  toastError.mockReset();
});

describe("task git adapter", () => {
  it("prepares with the dependencies and identity, and a new branch clears the merged mark", async () => {
    const fake = installFakeShell();
    fake.handle("git_prepare_task_branch", () => PREPARED);
    markTaskMerged("t1");
    await adapter().prepare("/repo", "feature/pagina-t1", "main", "t1", false);
    expect(fake.calls.at(-1)?.args).toMatchObject({
      taskHeadCommit: "old",
      isolated: false,
      allowConflictResolution: true,
      dependencyBranches: [{ branch: "feature/dep", headCommit: null }],
      authorName: "Ada",
    });
    expect(hasTaskMergedMark("t1")).toBe(false);
  });

  it("links the branch and stores the diff stat counted inside the hunks", async () => {
    const fake = installFakeShell();
    fake.handle("git_branch_snapshot", () => ({ files: [{ path: "a", status: "M" }], diff: DIFF }));
    rpc.mockResolvedValue({ data: null, error: null });
    await adapter().onLinked(PREPARED, { committed: true, branch: "feature/pagina-t1", sha: "s1" });
    expect(rpc.mock.calls.map(([name, args]) => [name, args])).toEqual([
      [
        "record_task_git_link",
        {
          p_account_id: "acc",
          p_task_id: "t1",
          p_branch: "feature/pagina-t1",
          p_base_branch: "main",
          p_base_commit: "b0",
          p_head_commit: "s1",
          p_agent_chat_id: "chat1",
        },
      ],
      [
        "set_task_git_diff_stat",
        { p_account_id: "acc", p_task_id: "t1", p_files: [{ path: "a", status: "M" }], p_additions: 2, p_deletions: 1 },
      ],
    ]);
    expect(fake.calls.at(-1)?.args).toMatchObject({ cwd: "/repo", branch: "feature/pagina-t1", fetchRemote: false });
  });

  it("reports a link record that keeps failing instead of dropping it", async () => {
    const fake = installFakeShell();
    fake.handle("git_branch_snapshot", () => ({ files: [], diff: "", error: "no branch" }));
    rpc.mockResolvedValue({ data: null, error: { message: "backend giù", code: "08006" } });
    vi.useFakeTimers();
    try {
      const linked = adapter().onLinked(PREPARED, { committed: false, branch: "", sha: null });
      await vi.runAllTimersAsync();
      await linked;
    } finally {
      vi.useRealTimers();
    }
    expect(rpc.mock.calls.filter(([name]) => name === "record_task_git_link")).toHaveLength(3);
    expect(toastError).toHaveBeenCalledWith("Sito: Il branch della task non è stato registrato: backend giù");
    expect(rpc.mock.calls.some(([name]) => name === "set_task_git_diff_stat")).toBe(false);
  });

  it("retries a failed link and stops at the first success", async () => {
    rpc
      .mockResolvedValueOnce({ data: null, error: { message: "timeout" } })
      .mockResolvedValueOnce({ data: null, error: null });
    await recordTaskGitLinkWithRetries({ accountId: "a", taskId: "t", branch: "feature/x", baseBranch: null }, [0, 0]);
    expect(rpc).toHaveBeenCalledTimes(2);
  });

  it("fails a resolution turn of a run that was stopped meanwhile", async () => {
    const run = services();
    run.wasAborted.mockReturnValue(true);
    const location = { cwd: "/w", worktreePath: "/w", worktreeRelativePath: "w", branch: "b" };
    await expect(adapter(run).resolveDependencies!(location, "risolvi")).rejects.toThrow("Esecuzione interrotta");
    expect(run.runAgentTurn).toHaveBeenCalledWith(location, "risolvi");
  });
});
