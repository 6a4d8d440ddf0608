import { describe, expect, it } from "vitest";
import {
  assignedTaskOf,
  dueCounts,
  dueStateOf,
  mergeAgentWork,
  nextCursor,
  parseAssignedPage,
  sortMyTasks,
  type AssignedTask,
} from "./myTasksModel";

function row(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "t1",
    project_id: "p1",
    user_id: "u1",
    name: "Task",
    start_date: "2026-03-01",
    end_date: "2026-03-10",
    color: "#112233",
    created_at: "2026-03-01T00:00:00Z",
    updated_at: "2026-03-01T00:00:00Z",
    project_name: "Alpha",
    task_number: 3,
    parent_task_id: null,
    description: null,
    status: "todo",
    progress: 0,
    sort_order: 0,
    hierarchy: ["Root", "Parent"],
    board_column: "todo",
    ...fields,
  };
}

describe("assigned task rows", () => {
  it("reads a valid row with its depth from the ancestors", () => {
    const task = assignedTaskOf(row())!;
    expect(task.depth).toBe(2);
    expect(task.boardColumn).toBe("todo");
    expect(assignedTaskOf(row({ hierarchy: null }))!.depth).toBe(0);
  });

  it.each([
    ["task_number 0", { task_number: 0 }],
    ["a fractional task number", { task_number: 1.5 }],
    ["a status that is no column key", { status: "To Do" }],
    ["a progress that is no number", { progress: "10" }],
    ["an ancestor that is no text", { hierarchy: ["a", 2] }],
    ["a missing project name", { project_name: undefined }],
    ["a code flag that is no boolean", { code: "yes" }],
  ])("refuses %s", (_, fields) => {
    expect(assignedTaskOf(row(fields))).toBeNull();
  });

  it("invalidates the whole answer for one malformed row", () => {
    expect(() => parseAssignedPage([row(), row({ id: "t2", task_number: 0 })])).toThrow(
      "Risposta attività assegnate non valida",
    );
  });

  it("pages by the last row's end date and id until a short page", () => {
    const page = (count: number) =>
      Array.from({ length: count }, (_, i) =>
        assignedTaskOf(row({ id: `t${i}`, end_date: `2026-03-${10 + (i % 9)}` }))!,
      );
    const full = page(100);
    expect(nextCursor(full)).toEqual({ p_cursor_end_date: full[99].end_date, p_cursor_id: "t99" });
    expect(nextCursor(page(50))).toBeNull();
  });
});

describe("due states and order", () => {
  it.each([
    ["2026-03-09", false, "overdue"],
    ["2026-03-10", false, "today"],
    ["2026-03-11", false, "upcoming"],
    ["2026-03-01", true, null],
  ] as const)("end %s (done %s) is %s on 2026-03-10", (end, done, state) => {
    expect(dueStateOf({ end_date: end }, done, "2026-03-10")).toBe(state);
  });

  it("puts open tasks first, then by end date, then by name", () => {
    const tasks = [
      { id: "done", end_date: "2026-01-01", name: "A" },
      { id: "late", end_date: "2026-03-02", name: "B" },
      { id: "early-b", end_date: "2026-03-01", name: "b" },
      { id: "early-a", end_date: "2026-03-01", name: "a" },
    ];
    expect(sortMyTasks(tasks, (task) => task.id === "done").map((task) => task.id)).toEqual([
      "early-a",
      "early-b",
      "late",
      "done",
    ]);
  });

  it("counts every task and each due state", () => {
    expect(dueCounts(["overdue", "today", null, "upcoming", "upcoming"])).toEqual({
      all: 5,
      overdue: 1,
      today: 1,
      upcoming: 2,
    });
  });
});

describe("desktop agent work", () => {
  it("keeps the assigned tasks with agents and takes the assigned row's ancestors for a task in both", () => {
    const assigned = (id: string, agents: string[], hierarchy: string[] = []) =>
      ({ ...assignedTaskOf(row({ id, hierarchy }))!, agent_ids: agents }) as AssignedTask;
    const merged = mergeAgentWork(
      [assigned("mine-no-agent", []), assigned("shared", ["a1"], ["Epic"]), assigned("mine-agent", ["a1"])],
      [assigned("shared", ["a1"]), assigned("running", ["a2"])],
    );
    expect(merged.map((task) => task.id).sort()).toEqual(["mine-agent", "running", "shared"]);
    expect(merged.find((task) => task.id === "shared")!.hierarchy).toEqual(["Epic"]);
  });
});
