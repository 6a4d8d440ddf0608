import { describe, expect, it } from "vitest";
import { gitBranchRow as row } from "@/test/gitBranchRow";
import type { GitBranchRow, GitTreeSnapshot } from "../api";
import { branchTree, tasksWithoutBranch, visibleBranches, type BranchNode } from "./workspaceRows";

const tree = (branches: GitBranchRow[]): GitTreeSnapshot => ({
  defaultBranch: "main",
  current: "main",
  hasRemote: false,
  branches: [row("main", { parent: null }), ...branches],
  remoteBranches: [],
  defaultBranchCommits: [],
});

const parents = (rows: readonly GitBranchRow[]) => Object.fromEntries(rows.map((entry) => [entry.name, entry.parent]));
const shape = (nodes: readonly BranchNode[]): unknown =>
  nodes.map((node) => (node.children.length ? { [node.row.name]: shape(node.children) } : node.row.name));

describe("the panel's rows", () => {
  it("puts a task branch whose parents are only other branches under the default branch", () => {
    const rows = visibleBranches(
      tree([row("spike", { parent: "main" }), row("feature/a-1a2b3c4d", { parent: "spike", aheadDefault: 3 })]),
      [],
    );
    expect(parents(rows)).toEqual({ main: null, "feature/a-1a2b3c4d": "main" });
    expect(rows.find((entry) => entry.name === "feature/a-1a2b3c4d")?.ahead).toBe(3);
  });

  it("re-parents one of two branches that name each other to the default branch, and draws the tree", () => {
    const rows = visibleBranches(
      tree([
        row("feature/a-11111111", { parent: "feature/b-22222222" }),
        row("feature/b-22222222", { parent: "feature/a-11111111" }),
      ]),
      [],
    );
    expect(parents(rows)).toEqual({
      main: null,
      "feature/a-11111111": "main",
      "feature/b-22222222": "feature/a-11111111",
    });
    expect(shape(branchTree(rows))).toEqual([{ main: [{ "feature/a-11111111": ["feature/b-22222222"] }] }]);
  });

  it("places every row of an unbroken cycle once, as a root", () => {
    const cycle = [row("x", { parent: "y" }), row("y", { parent: "x" })];
    expect(shape(branchTree(cycle))).toEqual([{ x: ["y"] }]);
  });

  it("lists running tasks without a listed branch as pending under their base", () => {
    const running = new Set(["t1", "t2", "t3"]);
    const tasks = [
      { id: "t1", name: "Nuova pagina", project_id: "p", git_base_branch: "develop" },
      { id: "t2", name: "Copy", project_id: "p", create_git_branch: false },
      { id: "t3", name: "Login", project_id: "p", git_branch: "feature/login-t3" },
      { id: "t4", name: "Ferma", project_id: "p" },
    ];
    const pending = tasksWithoutBranch([row("feature/login-t3")], tasks, running, "main");
    expect(pending.map(({ name, parent, pending: kind }) => ({ name, parent, kind }))).toEqual([
      { name: "feature/nuova-pagina-t1", parent: "develop", kind: "branch" },
      { name: "task:t2", parent: "main", kind: "main" },
    ]);
  });
});
