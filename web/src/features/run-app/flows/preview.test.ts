import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "@/test/fakeShell";
import type { GitBranchRow, GitTreeSnapshot } from "@/features/git";
import type { RunRequest } from "../model/runAppStore";
import { isProtectedRunBranch, previewGitFolder } from "./preview";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

function row(name: string, fields: Partial<GitBranchRow> = {}): GitBranchRow {
  return {
    name,
    sha: "s",
    shortSha: "s",
    subject: "",
    date: "",
    parent: "main",
    baseCommit: null,
    current: false,
    merged: false,
    local: true,
    ahead: 0,
    behind: 0,
    upstream: null,
    aheadRemote: 0,
    behindRemote: 0,
    pushed: false,
    ...fields,
  };
}

const TREE: GitTreeSnapshot = {
  defaultBranch: "main",
  current: "main",
  hasRemote: false,
  branches: [row("main", { parent: null }), row("feat/open"), row("feat/done", { merged: true, parent: "develop" })],
  remoteBranches: [],
  defaultBranchCommits: ["c-merged"],
};

function request(fields: Partial<RunRequest>): RunRequest {
  return {
    taskId: "t1",
    branch: null,
    base: null,
    headCommit: null,
    sourceCommit: null,
    mergedAt: null,
    checkoutOnly: false,
    gitUser: null,
    ...fields,
  };
}

let shell: FakeShell;
let checkedOutAt: string | null;

beforeEach(() => {
  toasts.success.mockClear();
  checkedOutAt = "2026-01-01T00:00:00Z";
  shell = installFakeShell();
  shell.handle("git_fennick_tree", () => TREE);
  shell.handle("git_checkout_branch", () => null);
  shell.handle("git_preview_branch", (args) => ({ branch: "preview", source: args.branch, checkedOutAt }));
});

const gitCalls = () =>
  shell.calls.filter((call) => call.command !== "git_fennick_tree").map(({ command, args }) => ({ command, args }));

describe("preparing the folder for a run", () => {
  it.each([
    {
      name: "a merged task branch runs its target instead",
      request: request({ branch: "feat/done" }),
      answer: { previewReady: false, redirect: "develop" },
      calls: [{ command: "git_checkout_branch", args: { cwd: "/p", branch: "develop" } }],
    },
    {
      name: "a branch whose head is on the default branch counts as merged",
      request: request({ branch: "feat/gone", headCommit: " c-merged " }),
      answer: { previewReady: false, redirect: "main" },
      calls: [],
    },
    {
      name: "the main line is only checked out",
      request: request({ branch: "master" }),
      answer: { previewReady: false },
      calls: [{ command: "git_checkout_branch", args: { cwd: "/p", branch: "master" } }],
    },
    {
      name: "the trial branch itself runs as prepared",
      request: request({ branch: "preview" }),
      answer: { previewReady: true },
      calls: [{ command: "git_checkout_branch", args: { cwd: "/p", branch: "preview" } }],
    },
    {
      name: "a restart after a redirect checks the target out again",
      request: request({ branch: "develop", checkoutOnly: true }),
      answer: { previewReady: false },
      calls: [{ command: "git_checkout_branch", args: { cwd: "/p", branch: "develop" } }],
    },
    {
      name: "an open task branch goes on the trial branch",
      request: request({ branch: "feat/open" }),
      answer: { previewReady: true },
      calls: [
        {
          command: "git_preview_branch",
          args: { cwd: "/p", branch: "feat/open", base: "main", authorName: null, authorEmail: null },
        },
      ],
    },
    {
      name: "a verified commit is put on the trial branch exactly",
      request: request({ branch: "feat/done", sourceCommit: "abc" }),
      answer: { previewReady: true },
      calls: [
        {
          command: "git_preview_branch",
          args: {
            cwd: "/p",
            branch: "feat/done",
            base: null,
            sourceCommit: "abc",
            authorName: null,
            authorEmail: null,
          },
        },
      ],
    },
  ])("$name", async ({ request: asked, answer, calls }) => {
    expect(await previewGitFolder("/p", asked)).toEqual(answer);
    expect(gitCalls()).toEqual(calls);
    expect(toasts.success).toHaveBeenCalledTimes(answer.redirect ? 1 : 0);
  });

  it("tells the merge in the toast by both branch names", async () => {
    await previewGitFolder("/p", request({ branch: "feat/done" }));
    expect(toasts.success).toHaveBeenCalledWith("Il branch feat/done è stato unito. Avvio il branch develop.");
  });

  it("fails a release run without a branch and a preview that could not be opened", async () => {
    await expect(previewGitFolder("/p", request({ sourceCommit: "abc" }))).rejects.toThrow(
      "Il RUN della release richiede il branch del piano.",
    );
    checkedOutAt = null;
    await expect(previewGitFolder("/p", request({ branch: "feat/open" }))).rejects.toThrow(
      "La preview è stata preparata ma non aperta: salva le modifiche locali e riprova.",
    );
  });

  it("protects the empty name, the trial branch and the main lines", () => {
    expect(
      ["", " ", "preview", "main", "master", "trunk", "origin/trunk"].map((name) =>
        isProtectedRunBranch(name, "trunk"),
      ),
    ).toEqual([true, true, true, true, true, true, true]);
    expect(isProtectedRunBranch("feat/x", "trunk")).toBe(false);
  });
});
