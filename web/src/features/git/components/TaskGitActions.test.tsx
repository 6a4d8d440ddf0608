import { render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { gitBranchRow as row } from "@/test/gitBranchRow";
import type { GitTreeSnapshot } from "../api";

const toasts = { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() };
vi.mock("@/features/toasts", () => ({ toast: toasts }));

const { TaskGitActions, TaskGitCommand } = await import("./TaskGitActions");
const { setCachedGitTree } = await import("../model/gitTreeCache");

const FOLDER = "/repo";
const TASK = { id: "t1", name: "Login", project_id: "p1", git_branch: "feature/login-t1", git_base_branch: "main" };

function treeWith(...names: string[]): GitTreeSnapshot {
  return {
    defaultBranch: "main",
    current: "main",
    hasRemote: false,
    branches: [row("main", { parent: null, current: true }), ...names.map((name) => row(name, { ahead: 1 }))],
    remoteBranches: [],
    defaultBranchCommits: [],
  };
}

function desktop(tree: GitTreeSnapshot) {
  setCachedGitTree(FOLDER, null);
  const fake = installFakeShell("main");
  fake.handle("git_fennick_tree", () => tree);
  fake.handle("git_preview_branch", (args) => ({ tree, branch: "preview", source: args.branch, base: "main" }));
  return fake;
}

beforeEach(() => Object.values(toasts).forEach((spy) => spy.mockReset()));

describe("a task's git action asked for from a card's menu", () => {
  it("tries the task's branch on the computer once the tree is known, then ends", async () => {
    const fake = desktop(treeWith(TASK.git_branch));
    const onDone = vi.fn();
    render(<TaskGitCommand task={TASK} cwd={FOLDER} action="trial" onDone={onDone} />);
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    const trials = fake.calls.filter((call) => call.command === "git_preview_branch");
    expect(trials.map((call) => call.args.branch)).toEqual([TASK.git_branch]);
    expect(toasts.success).toHaveBeenCalledWith("Versione di prova pronta");
  });

  it.each(["changes", "trial"] as const)("for a branch gone from the folder says so and ends (%s)", async (action) => {
    const fake = desktop(treeWith("feature/other"));
    const onDone = vi.fn();
    render(<TaskGitCommand task={TASK} cwd={FOLDER} action={action} onDone={onDone} />);
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect(toasts.error).toHaveBeenCalledTimes(1);
    expect(fake.calls.some((call) => call.command === "git_preview_branch")).toBe(false);
  });
});

describe("a task's git buttons", () => {
  it("say why the changes cannot be opened when there is nothing to compare", async () => {
    desktop(treeWith());
    const fresh = { ...TASK, git_branch: null, create_git_branch: true };
    render(<TaskGitActions task={fresh} cwd={FOLDER} />);
    const button = await screen.findByRole<HTMLButtonElement>("button", { name: "Vedi modifiche" });
    expect(button.disabled).toBe(true);
    expect(button.title).toBe("Nessun punto di confronto per queste modifiche");
  });
});
