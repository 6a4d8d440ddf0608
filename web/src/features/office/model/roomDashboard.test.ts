import { describe, expect, it } from "vitest";
import { roomDashboard, roomProjectIds, type DashboardTask } from "./roomDashboard";

const ROLES: Record<string, string> = { done: "done", in_progress: "run", review: "review", backlog: "none" };
const roleOf = (status: string) => ROLES[status] ?? "none";
const TODAY = "2026-03-10";
const projects = [
  { id: "p1", name: "Sito" },
  { id: "p2", name: "App" },
];
let next = 0;
const task = (project: string, status: string, end = "2026-03-20", parent: string | null = null): DashboardTask => ({
  id: `t${++next}`,
  project_id: project,
  parent_task_id: parent,
  status,
  end_date: end,
});

describe("a room's wall screen", () => {
  it("counts done, active and overdue tasks of the linked projects, and the rounded completion", () => {
    const tasks = [
      task("p1", "done", "2026-03-01"),
      task("p1", "in_progress", "2026-03-09"),
      task("p1", "review"),
      task("p2", "backlog", "2026-03-09"),
      task("p2", "done"),
      task("p2", "backlog", TODAY),
    ];
    expect(roomDashboard(["p1", "p2"], { state: "ready", projects, tasks }, roleOf, TODAY)).toEqual({
      state: "ready",
      total: 6,
      done: 2,
      active: 2,
      // A done task past its end date is not overdue; one ending today is not yet.
      overdue: 2,
      completion: 33,
      projects: [
        { id: "p1", name: "Sito", total: 3, done: 1 },
        { id: "p2", name: "App", total: 3, done: 1 },
      ],
    });
  });

  it("leaves out parent tasks and the tasks of projects not linked", () => {
    const parent = task("p1", "backlog", "2026-01-01");
    const tasks = [
      parent,
      task("p1", "done", TODAY, parent.id),
      task("p1", "done", TODAY, parent.id),
      task("p2", "done"),
    ];
    const screen = roomDashboard(["p1"], { state: "ready", projects, tasks }, roleOf, TODAY);
    expect(screen).toMatchObject({ total: 2, done: 2, overdue: 0, completion: 100 });
    expect(screen.projects.map((project) => project.id)).toEqual(["p1"]);
  });

  it.each([
    ["no linked project", [], { state: "ready", projects, tasks: [] }, "unassigned"],
    ["only projects the user cannot read", ["p9"], { state: "ready", projects, tasks: [] }, "unassigned"],
    ["tasks still being read", ["p1"], { state: "loading" }, "loading"],
    ["a failed read", ["p1"], { state: "error" }, "error"],
  ] as const)("shows %s as %s", (_name, ids, source, state) => {
    expect(roomDashboard(ids, source, roleOf, TODAY)).toMatchObject({ state, total: 0, completion: 0 });
  });

  it("shows a linked project without tasks at 0 percent", () => {
    expect(roomDashboard(["p2"], { state: "ready", projects, tasks: [] }, roleOf, TODAY)).toMatchObject({
      state: "ready",
      total: 0,
      completion: 0,
      projects: [{ id: "p2", name: "App", total: 0, done: 0 }],
    });
  });

  it("links a room to its associated teams' projects, each once", () => {
    const links = [
      { team_id: "a", project_id: "p1" },
      { team_id: "b", project_id: "p1" },
      { team_id: "b", project_id: "p2" },
      { team_id: "c", project_id: "p3" },
    ];
    expect(roomProjectIds(["a", "b"], links)).toEqual(["p1", "p2"]);
    expect(roomProjectIds([], links)).toEqual([]);
  });
});
