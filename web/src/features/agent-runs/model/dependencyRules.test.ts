import { describe, expect, it } from "vitest";
import { effectiveBaseBranch, taskDependencyBranches, taskDependencyError, type GitTask } from "@/features/git";

// Agent runs decide with the git feature's dependency rules; these are the
// cases a run's start depends on.
const columns = { review: "review", done: "done" };
const task = (id: string, fields: Partial<GitTask> = {}): GitTask => ({
  id,
  name: id.toUpperCase(),
  status: "todo",
  ...fields,
});

describe("dependencies of an agent run", () => {
  const parent = task("p", { status: "done" });
  it.each([
    {
      case: "a parent with two active subtasks waits for both, whatever the parent's own column",
      tasks: [parent, task("s1", { parent_task_id: "p", status: "done" }), task("s2", { parent_task_id: "p" })],
      subject: task("t", { dependencies: ["p"] }),
      blocker: "«S2» non è ancora stata eseguita.",
    },
    {
      case: "both subtasks finished",
      tasks: [
        task("p"),
        task("s1", { parent_task_id: "p", status: "done" }),
        task("s2", { parent_task_id: "p", status: "review" }),
      ],
      subject: task("t", { dependencies: ["p"] }),
      blocker: null,
    },
    {
      case: "a deleted dependency",
      tasks: [],
      subject: task("t", { dependencies: ["gone", " "] }),
      blocker: "Una dipendenza non è più nel progetto.",
    },
    {
      case: "an agent task without a branch",
      tasks: [task("a", { status: "done", agent_ids: ["ag"] })],
      subject: task("t", { dependencies: ["a"] }),
      blocker: "«A» non ha un branch da cui partire.",
    },
    {
      case: "a merged dependency without its commit",
      tasks: [task("a", { status: "done", git_branch: "feature/a", git_merged_at: "2026-01-01" })],
      subject: task("t", { dependencies: ["a"] }),
      blocker: "«A» è stata integrata, ma manca il commit registrato.",
    },
  ])("$case", ({ tasks, subject, blocker }) => {
    const all = [...tasks, subject];
    expect(taskDependencyError(subject, all, columns)).toBe(blocker);
    if (blocker) expect(taskDependencyBranches(subject, all, columns)).toEqual([]);
  });

  it("bases a task on b when its unmerged dependencies a and b stack as b on a", () => {
    const a = task("a", { status: "done", git_branch: "feature/a", git_base_branch: "main" });
    const b = task("b", { status: "review", git_branch: "feature/b", git_base_branch: "feature/a" });
    const subject = task("t", { dependencies: ["a", "b"] });
    expect(effectiveBaseBranch(subject, [a, b, subject], "main", columns).git_base_branch).toBe("feature/b");
    expect(taskDependencyBranches(subject, [a, b, subject], columns)).toEqual([
      { branch: "feature/a", headCommit: null },
      { branch: "feature/b", headCommit: null },
    ]);
  });
});
