import { describe, expect, it } from "vitest";
import type { GitTask } from "./gitTask";
import { dependencyTasks, effectiveBaseBranch, taskDependencyBranches, taskDependencyError } from "./dependencies";

const columns = { review: "review", done: "done" };

function task(id: string, fields: Partial<GitTask> = {}): GitTask {
  return { id, name: id.toUpperCase(), status: "done", parent_task_id: null, ...fields };
}

describe("dependencyTasks", () => {
  const parent = task("p");
  const subtasks = [
    task("s1", { parent_task_id: "p" }),
    task("s2", { parent_task_id: "p" }),
    task("s3", { parent_task_id: "p" }),
    task("s4", { parent_task_id: "p", archived_at: "2026-01-01" }),
  ];

  it("expands a parent task into its unarchived subtasks", () => {
    const dependent = task("t", { dependencies: ["p", " p ", ""] });
    expect(dependencyTasks(dependent, [parent, ...subtasks, dependent])).toEqual(["s1", "s2", "s3"]);
  });

  it("keeps a dependency on the task's own parent or grandparent whole", () => {
    const own = task("s3", { parent_task_id: "p", dependencies: ["p"] });
    const child = task("c", { parent_task_id: "s3", dependencies: ["p", "s3"] });
    const tasks = [parent, subtasks[0], subtasks[1], own, child];
    expect(dependencyTasks(own, tasks)).toEqual(["p"]);
    expect(dependencyTasks(child, tasks)).toEqual(["p", "s3"]);
  });

  it("keeps the task itself, unknown ids and leaf tasks as they are", () => {
    const dependent = task("s1", { parent_task_id: "p", dependencies: ["s1", "ghost", "s2"] });
    expect(dependencyTasks(dependent, [parent, dependent, subtasks[1]])).toEqual(["s1", "ghost", "s2"]);
  });

  it("survives a parent cycle", () => {
    const a = task("a", { parent_task_id: "b", dependencies: ["b"] });
    const b = task("b", { parent_task_id: "a" });
    expect(dependencyTasks(a, [a, b])).toEqual(["b"]);
  });
});

describe("taskDependencyError", () => {
  it("collects one sentence of every dependency's problem", () => {
    const tasks = [
      task("a", { status: "todo" }),
      task("b", { agent_ids: ["agent"] }),
      task("c", { git_branch: "feature/c", git_merged_at: "2026-01-01" }),
    ];
    const dependent = task("t", { dependencies: ["ghost", "a", "b", "c"] });
    expect(taskDependencyError(dependent, [...tasks, dependent], columns)).toBe(
      "Una dipendenza non è più nel progetto. «A» non è ancora stata eseguita. «B» non ha un branch da cui partire. «C» è stata integrata, ma manca il commit registrato.",
    );
    expect(taskDependencyError(dependent, [...tasks, dependent], columns, false)).toBe(
      "Una dipendenza non è più nel progetto. «A» non è ancora stata eseguita.",
    );
    expect(taskDependencyError(task("x"), [], columns)).toBeNull();
  });
});

describe("taskDependencyBranches", () => {
  it("lists the dependencies' branches sorted, pinning merged ones at their head", () => {
    const tasks = [
      task("a", { git_branch: "origin/feature/b", status: "review" }),
      task("b", { git_branch: "feature/a", git_merged_at: "2026-01-01", git_head_commit: "abc" }),
      task("c", { git_branch: "feature/a" }),
    ];
    const dependent = task("t", { dependencies: ["a", "b", "c"] });
    expect(taskDependencyBranches(dependent, [...tasks, dependent], columns)).toEqual([
      { branch: "feature/a", headCommit: null },
      { branch: "feature/a", headCommit: "abc" },
      { branch: "feature/b", headCommit: null },
    ]);
  });

  it("is empty while a dependency has not run", () => {
    const dependent = task("t", { dependencies: ["a"] });
    expect(taskDependencyBranches(dependent, [task("a", { status: "todo", git_branch: "x" })], columns)).toEqual([]);
  });
});

describe("effectiveBaseBranch", () => {
  const base = (subject: GitTask, tasks: GitTask[], primary = "main") =>
    effectiveBaseBranch(subject, [...tasks, subject], primary, columns).git_base_branch;

  it("stacks on the dependency branch that carries the other", () => {
    const first = task("a", { git_branch: "feature/a", git_base_branch: "main" });
    const second = task("b", { git_branch: "feature/b", git_base_branch: "feature/a" });
    expect(base(task("t", { dependencies: ["a", "b"] }), [first, second])).toBe("feature/b");
    expect(base(task("t", { dependencies: ["b", "a"] }), [first, second])).toBe("feature/b");
  });

  it("takes no stacked base from unrelated dependency branches", () => {
    const first = task("a", { git_branch: "feature/a", git_base_branch: "main" });
    const second = task("b", { git_branch: "feature/b", git_base_branch: "main" });
    expect(base(task("t", { dependencies: ["a", "b"], git_base_branch: "develop" }), [first, second])).toBe("develop");
  });

  it("inherits the parent's branch when its own base is empty or the primary branch", () => {
    const parent = task("p", { git_branch: "feature/p" });
    expect(base(task("t", { parent_task_id: "p" }), [parent])).toBe("feature/p");
    expect(base(task("t", { parent_task_id: "p", git_base_branch: "main" }), [parent])).toBe("feature/p");
    expect(base(task("t", { parent_task_id: "p", git_base_branch: "release/1" }), [parent])).toBe("release/1");
    expect(base(task("t", { parent_task_id: "p", git_branch: "feature/t" }), [parent])).toBe("main");
  });

  it("moves past a merged dependency's branch to the parent or the primary branch", () => {
    const merged = task("a", { git_branch: "feature/a", git_merged_at: "2026-01-01", git_head_commit: "abc" });
    const dependent = task("t", { dependencies: ["a"], git_base_branch: "feature/a" });
    expect(base(dependent, [merged], "develop")).toBe("develop");
    const parent = task("p", { git_branch: "feature/p" });
    expect(base({ ...dependent, parent_task_id: "p", git_branch: "feature/t" }, [merged, parent])).toBe("feature/p");
  });

  it("falls back to its own base, then the primary branch", () => {
    expect(base(task("t", { git_base_branch: " develop " }), [])).toBe("develop");
    expect(base(task("t"), [], "")).toBe("main");
  });
});
