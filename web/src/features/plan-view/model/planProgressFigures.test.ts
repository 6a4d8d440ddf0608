import { describe, expect, it } from "vitest";
import type { PlanBoardTask, PlanPhaseRow, ProjectPlan } from "@/features/project-plan";
import { planProgressFigures } from "./planProgressFigures";

const plan = (fields: Partial<ProjectPlan> = {}): ProjectPlan => ({
  id: "plan",
  project_id: "project",
  version: 1,
  status: "approved",
  worker_error: null,
  document: {
    deadline: null,
    phases: [
      {
        key: "p1",
        title: "Uno",
        endDate: "2027-01-15",
        tasks: [
          { key: "a", title: "A", endDate: "2027-01-10", existingTaskId: null },
          { key: "b", title: "B", endDate: "2027-01-15", existingTaskId: null },
        ],
      },
    ],
  },
  ...fields,
});
const link = (task_key: string, task_id: string) => ({
  plan_id: "plan",
  task_key,
  task_id,
  phase_key: "p1",
  assignment_error: null,
  assignment_attempts: 0,
  repair_evidence: null,
});
const done: PlanBoardTask = { id: "t1", name: "A", end_date: null, columnRole: "done", awaitingApproval: false };
const blocked: PlanPhaseRow = {
  plan_id: "plan",
  phase_key: "p1",
  status: "blocked",
  repair_round: 0,
  report: null,
  error: "Collaudo fallito",
};

describe("plan progress figures", () => {
  it.each([
    ["a plan under way", plan(), [], [0, 1, 1]],
    ["a blocked phase whose error is the worker's", plan({ worker_error: "Collaudo fallito" }), [blocked], [1, 1, 1]],
    ["the worker's own error", plan({ worker_error: "Branch assente" }), [], [1, 1, 1]],
    ["a plan ready for the final merge", plan({ status: "ready" }), [], [1, 1, 1]],
  ])("%s", (_, current, phases, [attention, completed, pending]) => {
    const figures = planProgressFigures(current, phases, [link("a", "t1")], new Map([["t1", done]]));
    expect([figures.attention, figures.completed, figures.pending, figures.rows.length]).toEqual([
      attention,
      completed,
      pending,
      2,
    ]);
  });

  it("names the phase whose tasks are all completed while its integrated check is left", () => {
    const active = { ...blocked, status: "active", error: null };
    const tasks = new Map([
      ["t1", done],
      ["t2", { ...done, id: "t2" }],
    ]);
    const both = [link("a", "t1"), link("b", "t2")];
    expect(planProgressFigures(plan(), [active], both, tasks).integrationChecks).toEqual(["Uno"]);
    expect(planProgressFigures(plan(), [active], [link("a", "t1")], tasks).integrationChecks).toEqual([]);
    expect(planProgressFigures(plan(), [{ ...active, status: "verified" }], both, tasks).integrationChecks).toEqual([]);
  });
});
