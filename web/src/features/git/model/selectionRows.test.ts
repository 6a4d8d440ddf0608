import { describe, expect, it } from "vitest";
import { gitBranchRow as row } from "@/test/gitBranchRow";
import type { GitBranchRow } from "../api";
import type { GitTask } from "./gitTask";
import { branchDetailLines, branchStateBadge, defaultBaseBranch } from "./selectionRows";

const task = (id: string, name: string, git_branch?: string): GitTask => ({ id, name, project_id: "p", git_branch });
const login = task("t1", "Login", "feature/login");

describe("the start-branch picker's rows", () => {
  it.each<[string, GitBranchRow, GitTask[], string, string]>([
    ["running beats checked out", row("feature/login", { current: true }), [login], "running", "In esecuzione"],
    ["checked out beats merged", row("dev", { current: true, merged: true }), [], "current", "In checkout"],
    ["merged", row("dev", { merged: true, ahead: 2 }), [], "merged", "Mergiato"],
    ["open by commits ahead", row("dev", { ahead: 2 }), [], "open", "Da unire"],
    ["open by changed files", row("dev", { dirty: 1 }), [], "open", "Da unire"],
    ["aligned", row("dev"), [], "aligned", "Allineato"],
    ["remote only", row("dev", { local: false }), [], "aligned", "Solo su origin"],
  ])("badge: %s", (_, branch, linked, state, label) => {
    const badge = branchStateBadge(branch, linked, new Set(["t1"]));
    expect({ state: badge.state, label: badge.label }).toEqual({ state, label });
    expect(badge.detail).not.toMatch(/^workspace\./);
  });

  it.each<[string, GitBranchRow, GitTask[], string | null, string]>([
    ["ahead, from its parent", row("dev", { ahead: 3 }), [], null, "+3 · Allineato con origin · parte da main"],
    [
      "merged into a task's branch, named by the task",
      row("feature/login", { merged: true, parent: "feature/base", upstream: null }),
      [login],
      "feature/login",
      "unito · Non ancora su origin · già in Base",
    ],
    [
      "merged without parent",
      row("dev", { merged: true, parent: null }),
      [],
      null,
      "unito · Allineato con origin · già unito",
    ],
    [
      "checked out, no parent",
      row("main", { current: true, parent: null }),
      [],
      null,
      "in checkout · Allineato con origin",
    ],
    ["remote only", row("dev", { local: false }), [], null, "Solo su origin · Allineato con origin · parte da main"],
  ])("detail lines: %s", (_, branch, linked, name, summary) => {
    const tasks = [login, task("t2", "Base", "feature/base")];
    expect(branchDetailLines(branch, linked, tasks)).toEqual({ branch: name, summary });
  });

  const tree = (names: string[], defaultBranch: string | null = null, current: string | null = null) => ({
    defaultBranch,
    current,
    branches: names.map((name) => row(name)),
  });

  it.each<[string, ReturnType<typeof tree> | null, string | null, string]>([
    ["the trimmed preferred branch", tree(["main"]), "  develop ", "develop"],
    ["main when listed, over the default", tree(["trunk", "main"], "trunk"), "  ", "main"],
    ["the tree's default", tree(["trunk", "dev"], "trunk", "dev"), null, "trunk"],
    ["the checked out branch", tree(["a", "dev"], null, "dev"), null, "dev"],
    ["the first branch", tree(["a", "b"]), null, "a"],
    ["main without a tree", null, null, "main"],
  ])("default base: %s", (_, snapshot, preferred, expected) => {
    expect(defaultBaseBranch(snapshot, preferred)).toBe(expected);
  });
});
