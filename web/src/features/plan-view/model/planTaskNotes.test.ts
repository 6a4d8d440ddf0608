import { describe, expect, it } from "vitest";
import type { PlanBoardTask, PlanTaskLink } from "@/features/project-plan";
import { planTaskNotes } from "./planTaskNotes";

const planTask = { key: "k1", title: "Scavo", endDate: "2026-03-20", existingTaskId: null };
const link = (extra: Partial<PlanTaskLink> = {}): PlanTaskLink => ({
  plan_id: "plan",
  task_key: "k1",
  task_id: "t1",
  phase_key: "p1",
  assignment_error: null,
  assignment_attempts: 0,
  repair_evidence: null,
  ...extra,
});
const board = (extra: Partial<PlanBoardTask> = {}, details: Partial<NonNullable<PlanBoardTask["details"]>> = {}) =>
  new Map<string, PlanBoardTask>([
    [
      "t1",
      {
        id: "t1",
        name: "Scavo",
        end_date: "2026-03-20",
        columnRole: "review",
        awaitingApproval: false,
        review_checklist: [
          { id: "c1", text: "Lo scavo è profondo un metro" },
          { id: "c2", text: "Le pareti reggono" },
        ],
        details: {
          review_report: {
            checks: [
              { id: "c1", status: "passed" },
              { id: "c2", status: "failed" },
              { id: "c3", status: "not_tested" },
            ],
          },
          review_revision: 2,
          execution_error: null,
          review_status: "failed",
          execution_state: null,
          manual_migrations: false,
          approval_for_me: false,
          plan_drift: false,
          ...details,
        },
        ...extra,
      },
    ],
  ]);
const handApproved = link({ human_override: { criteria: ["Lo scavo è profondo un metro", "Le pareti reggono"] } });
const none = new Set<string>();

describe("planTaskNotes", () => {
  it("lists, for a checklist approved by hand, the results that did not pass by their criterion", () => {
    expect(planTaskNotes(planTask, handApproved, board(), true, none).manualChecklist).toEqual([
      { criterion: "Le pareti reggono", status: "failed" },
      { criterion: "c3", status: "not_tested" },
    ]);
    expect(planTaskNotes(planTask, link(), board(), true, none).manualChecklist).toBeNull();
    expect(
      planTaskNotes(planTask, handApproved, board({}, { review_report: null }), true, none).manualChecklist,
    ).toEqual([]);
  });

  it.each<[string, PlanTaskLink | undefined, ReturnType<typeof board>, boolean, boolean, boolean]>([
    ["a linked task on the board", link(), board(), true, false, false],
    ["a linked task gone from the board", link(), new Map(), true, true, false],
    ["an archived linked task", link(), board({ archived_at: "2026-03-01" }), true, true, false],
    ["the board not read yet", link(), new Map(), false, false, false],
    ["a task the plan has not created", undefined, new Map(), true, false, false],
    ["requirements changed under the task", link(), board({}, { plan_drift: true }), true, false, true],
  ])("%s", (_name, taskLink, tasks, loaded, missing, requirementsDrift) => {
    const notes = planTaskNotes(planTask, taskLink, tasks, loaded, none);
    expect([notes.missing, notes.requirementsDrift]).toEqual([missing, requirementsDrift]);
  });

  it("names an existing task the plan reuses missing too, and a started task locked", () => {
    const reused = { ...planTask, existingTaskId: "t9" };
    const notes = planTaskNotes(reused, undefined, board(), true, new Set(["k1"]));
    expect([notes.missing, notes.locked]).toEqual([true, true]);
  });
});
