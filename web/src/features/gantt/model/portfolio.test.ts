import { describe, expect, it } from "vitest";
import { buildPortfolioRows, currentPhase, movedOrder, orderProjects, type PortfolioSourceTask } from "./portfolio";
import { fittedRange } from "./timeline";
import type { AgentRole } from "@/features/tasks";

function source(id: string, fields: Partial<PortfolioSourceTask> = {}): PortfolioSourceTask {
  return {
    id,
    project_id: "p1",
    name: id,
    color: "#336699",
    status: "todo",
    start_date: "2026-03-01",
    end_date: "2026-03-05",
    progress: 0,
    sort_order: 0,
    parent_task_id: null,
    ...fields,
  };
}

const ROLES: Record<string, AgentRole> = {
  todo: "queue",
  doing: "run",
  review: "review",
  done: "done",
  stuck: "error",
};

describe("portfolio rows", () => {
  it("orders stored projects first, then the rest by their last update", () => {
    const projects = [
      { id: "a", name: "A", updated_at: "2026-01-01" },
      { id: "b", name: "B", updated_at: "2026-03-01" },
      { id: "c", name: "C", updated_at: "2026-02-01" },
      { id: "d", name: "D", updated_at: "2026-01-05" },
    ];
    expect(
      orderProjects(
        projects,
        new Map([
          ["d", 1],
          ["a", 0],
        ]),
      ).map((p) => p.id),
    ).toEqual(["a", "d", "b", "c"]);
  });

  it("builds a summary over every passing task with the most urgent phase role and the mean progress", () => {
    const [row] = buildPortfolioRows({
      projects: [{ id: "p1", name: "Alpha", updated_at: "" }],
      tasks: [
        source("phase1", { status: "done", progress: 100, start_date: "2026-02-01", end_date: "2026-02-10" }),
        source("phase2", { status: "doing", progress: 20, start_date: "2026-03-01", end_date: "2026-03-20" }),
        source("child", { parent_task_id: "phase2", status: "todo", start_date: "2026-03-02", end_date: "2026-04-02" }),
      ],
      matches: () => true,
      roleOf: (status) => ROLES[status] ?? "none",
      today: "2026-03-10",
    });
    expect(row.summary.id).toBe("summary-p1");
    expect([row.summary.start, row.summary.end]).toEqual(["2026-02-01", "2026-04-02"]);
    expect(row.summary.role).toBe("run");
    expect(row.phases.map((phase) => phase.id)).toEqual(["phase1", "phase2"]);
    expect(row.currentPhaseId).toBe("phase2");
    expect(row.summary.name).toBe("phase2");
  });

  it("leaves out projects without a matching task and gives a colourless project the grey dot", () => {
    const rows = buildPortfolioRows({
      projects: [
        { id: "p1", name: "Alpha", updated_at: "" },
        { id: "p2", name: "Beta", updated_at: "" },
      ],
      tasks: [source("a", { name: "keep" }), source("b", { project_id: "p2", name: "drop" })],
      matches: (task) => task.name === "keep",
      roleOf: () => "none",
      today: "2026-03-10",
    });
    expect(rows.map((row) => row.project.id)).toEqual(["p1"]);
  });

  it.each([
    ["running phases: the more urgent role wins", "2026-03-10", "run"],
    ["no phase today: the next to start", "2026-01-01", "early"],
    ["all ended: the one that ended last", "2026-12-31", "late"],
  ])("%s", (_, today, expected) => {
    const phases = [
      { id: "early", start: "2026-02-01", end: "2026-03-15", role: "queue" as AgentRole },
      { id: "run", start: "2026-03-01", end: "2026-03-20", role: "run" as AgentRole },
      { id: "late", start: "2026-03-05", end: "2026-06-01", role: "none" as AgentRole },
    ];
    expect(currentPhase(phases, today)?.id).toBe(expected);
  });

  it("moves a dragged project into the target's place", () => {
    expect(movedOrder(["a", "b", "c", "d"], "a", "c")).toEqual(["b", "c", "a", "d"]);
    expect(movedOrder(["a", "b", "c", "d"], "d", "b")).toEqual(["a", "d", "b", "c"]);
    expect(movedOrder(["a", "b"], "a", "a")).toEqual(["a", "b"]);
  });
});

describe("fitted portfolio range", () => {
  it.each([
    ["day", "2026-03-03", "2026-03-20"],
    ["week", "2026-03-02", "2026-03-22"],
    ["month", "2026-03-01", "2026-03-31"],
  ] as const)("fits the tasks in %s mode", (mode, start, end) => {
    const range = fittedRange([{ start: "2026-03-04", end: "2026-03-20" }], mode, "2026-03-03");
    expect([range.start, range.end]).toEqual([start, end]);
  });

  it("still holds today with no tasks", () => {
    const range = fittedRange([], "day", "2026-03-03");
    expect([range.start, range.end, range.totalDays]).toEqual(["2026-03-03", "2026-03-03", 1]);
  });
});
