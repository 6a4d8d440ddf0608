import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";

const toastError = vi.fn();
const toastInfo = vi.fn();
vi.mock("@/features/toasts", () => ({
  toast: { error: (...args: unknown[]) => toastError(...args), info: (...args: unknown[]) => toastInfo(...args) },
}));

const { syncReportedPushedBranch } = await import("./pushedBranchSync");

beforeEach(() => {
  toastError.mockReset();
  toastInfo.mockReset();
});

describe("syncReportedPushedBranch", () => {
  it("pulls the reported branch and tells about a dirty folder", async () => {
    const fake = installFakeShell();
    fake.handle("git_sync_pushed_task_branch", () => ({ pulled: false, reason: "dirty" }));
    await expect(syncReportedPushedBranch("Branch `feature/x` pushed to origin", " /repo ", "t1")).resolves.toBe(
      "feature/x",
    );
    expect(fake.calls.at(-1)).toEqual({
      command: "git_sync_pushed_task_branch",
      args: { cwd: "/repo", branchName: "feature/x", taskId: "t1" },
    });
    expect(toastInfo).toHaveBeenCalledWith(expect.stringContaining("feature/x"));
  });

  it("sends nothing for a reported name that could act as an option", async () => {
    const fake = installFakeShell();
    await expect(
      syncReportedPushedBranch("Branch `--upload-pack=x` pushed to origin", "/repo", "t1"),
    ).resolves.toBeNull();
    expect(fake.calls).toEqual([]);
  });

  it("reports a failed pull with the host's text", async () => {
    const fake = installFakeShell();
    fake.handle("git_sync_pushed_task_branch", () => {
      throw "fetch rifiutato";
    });
    await syncReportedPushedBranch("Rama `feature/y` enviada a origin", "/repo", "t1");
    expect(toastError).toHaveBeenCalledWith(expect.stringContaining("fetch rifiutato"));
  });
});
