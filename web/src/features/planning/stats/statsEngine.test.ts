import { describe, expect, it } from "vitest";
import {
  computeStatistics,
  emptyStatistics,
  formatDuration,
  laterThanAWeek,
  type StatsInput,
  type StatsTask,
} from "./statsEngine";

const COLUMNS = [
  { key: "todo", role: "queue" },
  { key: "doing", role: "run" },
  { key: "review", role: "review" },
  { key: "blocked", role: "error" },
  { key: "done", role: "done" },
];

function task(id: string, fields: Partial<StatsTask> = {}): StatsTask {
  return {
    id,
    project_id: "p1",
    name: id,
    status: "todo",
    progress: 0,
    start_date: "2026-03-01",
    end_date: "2026-03-30",
    updated_at: "2026-03-01T00:00:00Z",
    assignee_ids: ["u1"],
    agent_ids: [],
    agent_run_ms: 0,
    git_branch: null,
    git_changed_files: null,
    git_additions: null,
    git_deletions: null,
    ...fields,
  };
}

function stats(tasks: StatsTask[], extra: Partial<StatsInput> = {}) {
  return computeStatistics({
    projects: [
      { id: "p1", name: "Alpha" },
      { id: "p2", name: "Beta" },
    ],
    tasks,
    stamps: [],
    columns: COLUMNS,
    agents: [
      { id: "a1", name: "Ada", avatar: null },
      { id: "a2", name: "Bob", avatar: null },
      { id: "a3", name: "Cy", avatar: null },
    ],
    userId: "u1",
    today: "2026-03-10",
    now: new Date(2026, 2, 10, 12),
    activity: [],
    messages: [],
    ...extra,
  });
}

describe("statistics engine", () => {
  it("counts a task due in exactly 7 days as due soon and one 8 days ahead as later", () => {
    const result = stats([task("seven", { end_date: "2026-03-17" }), task("eight", { end_date: "2026-03-18" })]);
    expect(result.dueSoonTasks).toBe(1);
    expect(laterThanAWeek(result)).toBe(1);
    expect(result.attentionTasks.map((entry) => [entry.id, entry.kind])).toEqual([["seven", "upcoming"]]);
  });

  it("leaves a done task past its end out of overdue and attention", () => {
    const result = stats([task("done", { status: "done", end_date: "2026-03-01" })]);
    expect(result.overdueTasks).toBe(0);
    expect(result.attentionTasks).toEqual([]);
    expect(result.completedTasks).toBe(1);
    expect(result.completionRate).toBe(100);
  });

  it("shares 10 units of agent time among three agents as 4, 3 and 3", () => {
    const result = stats([task("t", { agent_ids: ["a1", "a2", "a3"], agent_run_ms: 10 })]);
    expect(result.agentHours.map((entry) => [entry.name, entry.runMs, entry.taskCount])).toEqual([
      ["Ada", 4, 1],
      ["Bob", 3, 1],
      ["Cy", 3, 1],
    ]);
    expect(result.totalAgentRunMs).toBe(10);
  });

  it("lists an unknown status after the configured ones", () => {
    const result = stats([task("a", { status: "Legacy" }), task("b")]);
    expect(result.tasksByStatus).toEqual([
      { status: "todo", count: 1 },
      { status: "doing", count: 0 },
      { status: "review", count: 0 },
      { status: "blocked", count: 0 },
      { status: "done", count: 0 },
      { status: "legacy", count: 1 },
    ]);
  });

  it("orders attention blocked, overdue, today, upcoming and puts critical projects first", () => {
    const result = stats([
      task("up", { end_date: "2026-03-12" }),
      task("today", { end_date: "2026-03-10" }),
      task("late", { end_date: "2026-03-02", project_id: "p2" }),
      task("stuck", { status: "blocked", end_date: "2026-04-30" }),
    ]);
    expect(result.attentionTasks.map((entry) => entry.kind)).toEqual(["blocked", "overdue", "today", "upcoming"]);
    expect(result.projectProgress.map((project) => [project.id, project.health])).toEqual([
      ["p1", "critical"],
      ["p2", "critical"],
    ]);
    expect(result.blockedTasks).toBe(1);
  });

  it("marks review tasks with a branch ready to merge, first among agent work", () => {
    const result = stats([
      task("later", { agent_ids: ["a1"], updated_at: "2026-03-09T00:00:00Z" }),
      task("ready", { status: "review", git_branch: "task/1", git_changed_files: ["a", "b"], git_additions: 5 }),
    ]);
    expect(result.mergeReadyTasks).toBe(1);
    expect(result.agentWorkTasks.map((entry) => entry.id)).toEqual(["ready", "later"]);
    expect(result.agentChangedFiles).toBe(2);
    expect(result.agentAdditions).toBe(5);
  });

  it("counts created tasks by week, month and year, future ones only in the total", () => {
    const result = stats([], {
      stamps: [
        { created_at: new Date(2026, 2, 9).toISOString(), archived_at: null, classification: "task" },
        { created_at: new Date(2026, 2, 1).toISOString(), archived_at: "2026-03-02", classification: "task" },
        { created_at: new Date(2026, 0, 5).toISOString(), archived_at: null, classification: "task" },
        { created_at: new Date(2027, 0, 1).toISOString(), archived_at: null, classification: "task" },
        { created_at: new Date(2026, 2, 9).toISOString(), archived_at: null, classification: "temporary" },
      ],
    });
    expect(result.taskCounts).toEqual({ total: 4, archived: 1, week: 1, month: 2, year: 3 });
  });

  it("gives an empty record with the configured statuses at zero", () => {
    const empty = emptyStatistics(COLUMNS);
    expect(empty.totalTasks).toBe(0);
    expect(empty.tasksByStatus.every((entry) => entry.count === 0)).toBe(true);
    expect(empty.completionRate).toBe(0);
  });

  it.each([
    [45_000, "45s"],
    [125_000, "2m 5s"],
    [180_000, "3m"],
    [4_800_000, "1h 20m"],
    [7_200_000, "2h"],
  ])("writes %i ms as %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});
