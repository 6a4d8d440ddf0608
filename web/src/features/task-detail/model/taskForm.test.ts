import { describe, expect, it } from "vitest";
import { creatableTagName, matchingTags } from "./tagChoice";
import {
  childrenFollowingBase,
  inheritedStartBranch,
  newChecklistItem,
  newTaskFormValues,
  taskFormErrors,
  type TaskFormValues,
} from "./taskForm";
import { dependencyOptions, taskTreeOptions } from "./taskTree";

const valid: TaskFormValues = {
  ...newTaskFormValues({ column: "todo", assigneeIds: [], gitEnabled: false, baseBranch: null }, "2026-03-02"),
  name: "Home page",
};

describe("task form", () => {
  it.each<[string, Partial<TaskFormValues>, Partial<Record<keyof TaskFormValues, string>>]>([
    ["a valid form", {}, {}],
    ["a blank name", { name: "   " }, { name: "validation.taskName" }],
    ["a name over 150 characters", { name: "x".repeat(151) }, { name: "validation.taskName" }],
    [
      "a description over 2,000 characters",
      { description: "x".repeat(2001) },
      { description: "validation.descriptionMax" },
    ],
    [
      "an empty check",
      { review_checklist: [newChecklistItem(" ")] },
      { review_checklist: "validation.checklistInvalid" },
    ],
    [
      "41 checks",
      { review_checklist: Array.from({ length: 41 }, () => newChecklistItem("ok")) },
      { review_checklist: "validation.checklistInvalid" },
    ],
    ["an end before the start", { end_date: "2026-03-01" }, { end_date: "validation.endAfterStart" }],
    ["a missing start", { start_date: "" }, { start_date: "validation.startDate" }],
    ["a colour name", { color: "red" }, { color: "validation.invalidColor" }],
    ["a status with capitals", { status: "Todo" }, { status: "validation.invalidStatus" }],
    ["progress over 100", { progress: 101 }, { progress: "validation.progressRange" }],
    ["a dependency that is no id", { dependencies: ["x"] }, { dependencies: "validation.invalidReference" }],
  ])("%s", (_case, change, expected) => {
    expect(taskFormErrors({ ...valid, ...change })).toEqual(expected);
  });

  it("starts a new task today in the given column, with the project's git setting", () => {
    const values = newTaskFormValues(
      { column: "backlog", assigneeIds: ["u1"], parentTaskId: "p1", gitEnabled: true, baseBranch: "main" },
      "2026-03-02",
    );
    expect(values).toMatchObject({
      start_date: "2026-03-02",
      end_date: "2026-03-02",
      status: "backlog",
      progress: 0,
      assignee_ids: ["u1"],
      parent_task_id: "p1",
      create_git_branch: true,
      git_base_branch: "main",
    });
    expect(
      newTaskFormValues({ column: "todo", assigneeIds: [], gitEnabled: false, baseBranch: "main" }).git_base_branch,
    ).toBeNull();
  });
});

describe("task tree", () => {
  const tasks = [
    { id: "a", name: "Sito", task_number: 1, parent_task_id: null },
    { id: "b", name: "Home", task_number: 2, parent_task_id: "a" },
    { id: "c", name: "Hero", task_number: 3, parent_task_id: "b" },
    { id: "d", name: "Orfano", task_number: 4, parent_task_id: "gone" },
  ];

  it("indents subtasks and leaves out the edited task with everything under it", () => {
    expect(taskTreeOptions(tasks).map((option) => option.label)).toEqual([
      "#1 Sito",
      "  ↳ #2 Home",
      "    ↳ #3 Hero",
      "#4 Orfano",
    ]);
    expect(taskTreeOptions(tasks, "b").map((option) => option.value)).toEqual(["a", "d"]);
  });

  it("survives a parent cycle", () => {
    const cycle = [
      { id: "x", name: "X", parent_task_id: "y" },
      { id: "y", name: "Y", parent_task_id: "x" },
    ];
    expect(taskTreeOptions(cycle)).toEqual([]);
  });

  it("finds dependencies by number or name, never the task itself", () => {
    expect(dependencyOptions(tasks, "a", "#3").map((option) => option.value)).toEqual(["c"]);
    expect(dependencyOptions(tasks, "a", "ho").map((option) => option.value)).toEqual(["b"]);
    expect(dependencyOptions(tasks, "a", "").map((option) => option.value)).toEqual(["b", "c", "d"]);
  });
});

describe("tag choice", () => {
  const tags = [
    { id: "1", name: "Bug" },
    { id: "2", name: "Design system" },
  ];

  it("offers no second tag for a name in other letter case", () => {
    expect(creatableTagName(tags, "  bug ")).toBeNull();
    expect(matchingTags(tags, "BUG").map((tag) => tag.id)).toEqual(["1"]);
  });

  it("offers a new name with its spaces collapsed, up to 40 characters", () => {
    expect(creatableTagName(tags, "  nuovo   tag ")).toBe("nuovo tag");
    expect(creatableTagName(tags, "x".repeat(41))).toBeNull();
    expect(creatableTagName(tags, "   ")).toBeNull();
  });
});

describe("the start branch a task inherits", () => {
  const project = { git_enabled: true, git_primary_branch: " develop " };
  const tasks = [
    { id: "branched", git_branch: "feature/a-1", git_base_branch: "main" },
    { id: "on-base", git_branch: null, git_base_branch: "release/2" },
    { id: "bare", git_branch: null, git_base_branch: null },
  ];
  it.each<[string, string | null, string | null]>([
    ["the parent's branch", "branched", "feature/a-1"],
    ["the base a parent without a branch works on", "on-base", "release/2"],
    ["the primary branch under a parent with neither", "bare", "develop"],
    ["the primary branch without a parent", null, "develop"],
  ])("%s", (_, parentId, expected) => {
    expect(inheritedStartBranch(project, tasks, parentId)).toBe(expected);
  });

  it("is none without git", () => {
    expect(inheritedStartBranch({ ...project, git_enabled: false }, tasks, "branched")).toBeNull();
  });
});

describe("children following a new base", () => {
  const child = (id: string, base: string | null, branch: string | null = null, parent = "p") => ({
    id,
    parent_task_id: parent,
    git_branch: branch,
    git_base_branch: base,
  });
  const tasks = [
    child("unset", null),
    child("old", "feature/a"),
    child("primary", "main"),
    child("own-branch", "feature/a", "task/own"),
    child("elsewhere", "release/1"),
    child("grandchild", "feature/a", null, "unset"),
  ];

  it.each([
    ["moves the children that followed the old base", "feature/a", "feature/b", ["unset", "old", "primary"]],
    ["moves nothing when the base stays", "feature/a", " feature/a ", []],
    ["moves nothing when the base is cleared", "feature/a", null, []],
    ["moves the unset and the primary ones from no base", null, "feature/b", ["unset", "primary"]],
  ])("%s", (_, oldBase, newBase, moved) => {
    expect(childrenFollowingBase("p", oldBase, newBase, "main", tasks)).toEqual(moved);
  });
});
