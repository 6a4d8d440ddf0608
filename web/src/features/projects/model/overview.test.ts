import { describe, expect, it } from "vitest";
import { boardOverview, boardOverviewStatus, placeAwaitingApproval, type OverviewTask } from "./overview";

const columns = [
  { id: "todo", title: "Da fare", color: "#111111" },
  { id: "run", title: "In corso", color: "#222222" },
  { id: "error", title: "Errore", color: "#333333" },
  { id: "done", title: "Fatto", color: "#444444" },
];
const roles = { done: "done", run: "run", error: "error" };
const today = "2026-03-10";

function task(id: string, boardColumn: string, extra: Partial<OverviewTask> = {}): OverviewTask {
  return { id, name: id, end_date: null, boardColumn, task_number: null, assignee_ids: [], agent_ids: [], ...extra };
}

describe("boardOverview", () => {
  it("counts progress, work in progress, blocks, approvals and overdue work of the live tasks", () => {
    const overview = boardOverview(
      [
        task("a", "done", { end_date: "2026-03-01" }),
        task("b", "run", { end_date: "2026-03-10", assignee_ids: ["u1"], agent_ids: ["bot"] }),
        task("c", "error", { end_date: "2026-03-20", agent_ids: ["bot"] }),
        task("d", "todo", { end_date: "2026-03-09", assignee_ids: ["u1", "u2"] }),
        task("e", "awaiting_approval"),
        task("gone", "todo", { archived_at: "2026-03-01T00:00:00Z", end_date: "2026-01-01" }),
      ],
      columns,
      roles,
      today,
    );
    expect(overview).toMatchObject({
      total: 5,
      completed: 1,
      progress: 20,
      inProgress: 1,
      blocked: 1,
      awaitingApproval: 1,
      overdue: 1,
      agents: ["bot"],
      userWorkload: { u1: 2, u2: 1 },
      agentWorkload: { bot: 2 },
    });
    // The error column comes first, then the rest by end date; a done task that is late is no concern.
    expect(overview.attention.map((row) => row.id)).toEqual(["c", "d"]);
    // Due today still counts as upcoming, not overdue.
    expect(overview.upcoming.map((row) => row.id)).toEqual(["b", "c"]);
    expect(overview.distribution.map((entry) => [entry.id, entry.count])).toEqual([
      ["todo", 1],
      ["run", 1],
      ["error", 1],
      ["done", 1],
    ]);
  });

  it("orders upcoming rows by end date, then name", () => {
    const overview = boardOverview(
      [
        task("late", "todo", { name: "B", end_date: "2026-04-01" }),
        task("second", "todo", { name: "B", end_date: "2026-03-15" }),
        task("first", "todo", { name: "A", end_date: "2026-03-15" }),
      ],
      columns,
      roles,
      today,
    );
    expect(overview.upcoming.map((row) => row.id)).toEqual(["first", "second", "late"]);
  });

  it.each([
    ["no tasks", [], 0, "notStarted"],
    ["all done", [task("a", "done")], 100, "completedProject"],
    ["work open", [task("a", "done"), task("b", "todo"), task("c", "todo")], 33, "onTrack"],
    ["an overdue task", [task("a", "todo", { end_date: "2026-03-01" })], 0, "monitor"],
  ])("with %s the progress is %i%% and the status %s", (_case, tasks, progress, status) => {
    const overview = boardOverview(tasks, columns, roles, today);
    expect(overview.progress).toBe(progress);
    expect(boardOverviewStatus(overview)).toBe(status);
  });

  it("reads no role columns when the account has none", () => {
    const overview = boardOverview([task("a", "todo")], columns, { done: null, run: null, error: null }, today);
    expect(overview).toMatchObject({ completed: 0, inProgress: 0, blocked: 0, total: 1 });
  });
});

describe("placeAwaitingApproval", () => {
  it("counts a task whose approval is pending as awaiting approval, no longer as work in progress", () => {
    const tasks = [task("asked", "run", { end_date: "2026-03-20" }), task("free", "run")];
    const placed = placeAwaitingApproval(tasks, (id) => id === "asked");
    expect(boardOverview(placed, columns, roles, today)).toMatchObject({ inProgress: 1, awaitingApproval: 1 });
    expect(placed[0].boardColumn).toBe("awaiting_approval");
    expect(placed[1]).toBe(tasks[1]);
  });
});
