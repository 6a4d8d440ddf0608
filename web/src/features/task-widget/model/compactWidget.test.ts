import { describe, expect, it } from "vitest";
import { compactChanges, compactFormOf, parentChoices, type CompactTask } from "./compactSave";
import { elapsedText, recentTasksForUser, type RecentTaskFacts } from "./recentTasks";
import { openingTabOf } from "./cardTab";

const task: CompactTask = {
  name: "Login",
  description: "Old text",
  status: "todo",
  parent_task_id: null,
  agent_ids: ["agent-a"],
  start_date: "2026-03-10",
  end_date: "2026-03-12",
};

describe("compact editor changes", () => {
  it.each([
    ["nothing changed", {}, null],
    ["a blank name is no change", { name: "   " }, null],
    ["an emptied description becomes none", { description: "  " }, { fields: { description: null } }],
    ["a new column", { status: "doing" }, { status: "doing" }],
    ["no agent", { agentId: "" }, { agentIds: [] }],
    ["another parent", { parentId: "p1" }, { fields: { parent_task_id: "p1" } }],
    ["an end before the start takes the start", { endDate: "2026-03-01" }, { fields: { end_date: "2026-03-10" } }],
    [
      "a start after the end pulls the end along",
      { startDate: "2026-03-20" },
      { fields: { start_date: "2026-03-20", end_date: "2026-03-20" } },
    ],
  ])("%s", (_, patch, expected) => {
    const changes = compactChanges(task, { ...compactFormOf(task), ...patch });
    if (expected === null) expect(changes).toBeNull();
    else expect(changes).toEqual({ fields: {}, status: null, agentIds: null, ...expected });
  });

  it("keeps the same agent among several as a change to that one", () => {
    const shared = { ...task, agent_ids: ["agent-b", "agent-a"] };
    expect(compactChanges(shared, { ...compactFormOf(shared), agentId: "agent-a" })?.agentIds).toEqual(["agent-a"]);
  });
});

it("offers as parents the project's other open tasks outside the task's own subtree", () => {
  const node = (id: string, parent: string | null, sort_order: number, patch = {}) => ({
    id,
    name: id,
    project_id: "p",
    parent_task_id: parent,
    sort_order,
    ...patch,
  });
  const tasks = [
    node("self", null, 0),
    node("child", "self", 1),
    node("grandchild", "child", 0),
    node("b", null, 2),
    node("a", null, 2),
    node("archived", null, 0, { archived_at: "2026-01-01" }),
    node("other-project", null, 0, { project_id: "q" }),
  ];
  expect(parentChoices(tasks, tasks[0]).map((task) => task.id)).toEqual(["a", "b"]);
});

describe("recent tasks", () => {
  const row = (id: string, patch: Partial<RecentTaskFacts>): RecentTaskFacts => ({
    id,
    project_id: "p",
    name: id,
    agent_ids: [],
    user_id: "other",
    ...patch,
  });

  it("keeps open tasks with agents or made by the user, newest change first, then by name", () => {
    const tasks = [
      row("old-mine", { user_id: "me", created_at: "2026-01-01T00:00:00Z" }),
      row("b-agent", { agent_ids: ["a"], updated_at: "2026-02-01T00:00:00Z" }),
      row("a-agent", { agent_ids: ["a"], updated_at: "2026-02-01T00:00:00Z" }),
      row("someone-elses", { updated_at: "2026-03-01T00:00:00Z" }),
      row("archived", { user_id: "me", archived_at: "2026-03-01T00:00:00Z" }),
      row("elsewhere", { user_id: "me", project_id: "q", updated_at: "2026-04-01T00:00:00Z" }),
    ];
    expect(recentTasksForUser(tasks, "me").map((task) => task.id)).toEqual([
      "elsewhere",
      "a-agent",
      "b-agent",
      "old-mine",
    ]);
    expect(recentTasksForUser(tasks, "me", { projectId: "p", limit: 2 }).map((task) => task.id)).toEqual([
      "a-agent",
      "b-agent",
    ]);
  });

  it("stops at 120 unless asked for all", () => {
    const many = Array.from({ length: 130 }, (_, index) => row(`t${index}`, { user_id: "me" }));
    expect(recentTasksForUser(many, "me")).toHaveLength(120);
    expect(recentTasksForUser(many, "me", { limit: null })).toHaveLength(130);
  });
});

it.each([
  [0, "0:00:00"],
  [65_000, "0:01:05"],
  [3_725_900, "1:02:05"],
])("a running time of %i ms reads %s", (ms, text) => expect(elapsedText(ms)).toBe(text));

describe("the tab a compact editor opens on", () => {
  it.each([
    ["the task's chat holds messages", [{ task_id: "t1", message_count: 2 }], "agent"],
    ["the task's chat is empty", [{ task_id: "t1", message_count: 0 }], "details"],
    ["only another task's chat holds messages", [{ task_id: "t2", message_count: 5 }], "details"],
    ["the task has no chat", [], "details"],
  ])("%s", (_, chats, expected) => {
    expect(openingTabOf(chats, "t1")).toBe(expected);
  });
});
