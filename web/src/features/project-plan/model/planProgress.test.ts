import { describe, expect, it } from "vitest";
import {
  phaseProgressSummary,
  phaseTaskRows,
  planTaskProgress,
  type PlanBoardTask,
  type PlanTaskDetails,
} from "./planProgress";
import type { PlanDocumentPhase, PlanPhaseRow, PlanTaskLink } from "./planTypes";

const planTask = { key: "k1", title: "Scavo", endDate: "2026-03-20", existingTaskId: null };

function link(extra: Partial<PlanTaskLink> = {}): PlanTaskLink {
  return {
    plan_id: "plan",
    task_key: "k1",
    task_id: "t1",
    phase_key: "p1",
    assignment_error: null,
    assignment_attempts: 0,
    repair_evidence: null,
    ...extra,
  };
}

function details(extra: Partial<PlanTaskDetails> = {}): PlanTaskDetails {
  return {
    review_report: null,
    review_revision: null,
    execution_error: null,
    review_status: null,
    execution_state: null,
    manual_migrations: false,
    approval_for_me: false,
    plan_drift: false,
    ...extra,
  };
}

function board(extra: Partial<PlanBoardTask> = {}): PlanBoardTask {
  return { id: "t1", name: "Scavo", end_date: "2026-03-20", columnRole: null, awaitingApproval: false, ...extra };
}

const tasksOf = (...tasks: PlanBoardTask[]) => new Map(tasks.map((task) => [task.id, task]));

describe("planTaskProgress", () => {
  it.each<[string, PlanTaskLink[], PlanBoardTask[], string, string, boolean?]>([
    ["no board task yet", [], [], "pending", ""],
    ["a linked task that is gone", [link()], [], "attention", "unavailable"],
    ["an archived task", [link()], [board({ archived_at: "2026-03-01" })], "attention", "unavailable"],
    [
      "drift, even when done",
      [link()],
      [board({ columnRole: "done", details: details({ plan_drift: true }) })],
      "attention",
      "drift",
    ],
    [
      "a done task",
      [link({ assignment_error: "x", assignment_attempts: 5 })],
      [board({ columnRole: "done" })],
      "completed",
      "",
    ],
    [
      "an assignment failed twice",
      [link({ assignment_error: "Nessun agente", assignment_attempts: 2 })],
      [board()],
      "pending",
      "",
    ],
    [
      "an assignment failed three times",
      [link({ assignment_error: "Nessun agente", assignment_attempts: 3 })],
      [board({ columnRole: "run" })],
      "attention",
      "Nessun agente",
      true,
    ],
    ["a running task", [link()], [board({ columnRole: "run", awaitingApproval: true })], "active", ""],
    ["a review being prepared", [link()], [board({ details: details({ review_status: "preparing" }) })], "active", ""],
    ["a review running", [link()], [board({ details: details({ review_status: "running" }) })], "review", ""],
    ["awaiting someone else", [link()], [board({ awaitingApproval: true })], "attention", "approval_other"],
    [
      "awaiting me",
      [link()],
      [board({ awaitingApproval: true, details: details({ approval_for_me: true, manual_migrations: true }) })],
      "attention",
      "approval",
    ],
    [
      "manual migrations",
      [link()],
      [board({ details: details({ manual_migrations: true }) })],
      "attention",
      "migration",
    ],
    [
      "approved by hand in review, though it failed",
      [link()],
      [board({ columnRole: "review", human_review_approved_by: "u1", details: details({ review_status: "failed" }) })],
      "review",
      "",
    ],
    [
      "a failed review",
      [link()],
      [board({ details: details({ review_status: "failed", execution_error: "Test rossi" }) })],
      "attention",
      "Test rossi",
    ],
    ["the error column", [link()], [board({ columnRole: "error" })], "attention", "blocked"],
    [
      "waiting with an error",
      [link()],
      [board({ columnRole: "review", details: details({ review_status: "waiting", execution_error: "Attesa" }) })],
      "pending",
      "",
    ],
    ["in the review column", [link()], [board({ columnRole: "review" })], "review", ""],
  ])("%s", (_case, links, tasks, kind, reason, retryAssignment = false) => {
    expect(planTaskProgress(planTask, links, tasksOf(...tasks))).toMatchObject({ kind, reason, retryAssignment });
  });

  it("falls back to the existing task the plan reuses", () => {
    const reused = { ...planTask, existingTaskId: "old" };
    expect(planTaskProgress(reused, [], tasksOf(board({ id: "old", columnRole: "done" })))).toMatchObject({
      kind: "completed",
      taskId: "old",
    });
  });
});

const phase: PlanDocumentPhase = {
  key: "p1",
  title: "Fondazioni",
  endDate: "2026-03-31",
  tasks: [planTask, { key: "k2", title: "Muri", endDate: "2026-03-25", existingTaskId: null }],
};

function phaseRow(status: string, checks: Array<{ status: string }> = []): PlanPhaseRow {
  return { plan_id: "plan", phase_key: "p1", status, repair_round: 0, report: { checks }, error: null };
}

describe("phaseTaskRows", () => {
  it("lists the phase's tasks, then its corrections by round and batch", () => {
    const links = [
      link(),
      link({ task_key: "p1:verify:2:1", task_id: "r3", repair_evidence: [] }),
      link({ task_key: "p1:verify:1:2", task_id: "r2", repair_evidence: [] }),
      link({ task_key: "p1:verify:1:1", task_id: null, repair_evidence: [] }),
      link({ task_key: "p2:verify:1:1", task_id: "other", phase_key: "p2", repair_evidence: [] }),
    ];
    const rows = phaseTaskRows(
      phase,
      links,
      tasksOf(board(), board({ id: "r2", name: "Correggi muri", end_date: "" })),
    );
    expect(rows.map((row) => [row.task.key, row.task.title, row.task.endDate])).toEqual([
      ["k1", "Scavo", "2026-03-20"],
      ["k2", "Muri", "2026-03-25"],
      ["p1:verify:1:1", "Attività correttiva", "2026-03-31"],
      ["p1:verify:1:2", "Correggi muri", "2026-03-31"],
      ["p1:verify:2:1", "Attività correttiva", "2026-03-31"],
    ]);
    expect(rows.map((row) => row.progress.kind)).toEqual(["pending", "pending", "pending", "pending", "attention"]);
  });
});

describe("phaseProgressSummary", () => {
  const links = [link(), link({ task_key: "k2", task_id: "t2" })];
  it.each<[string, PlanPhaseRow | null, PlanBoardTask[], string]>([
    [
      "a blocked phase",
      phaseRow("blocked"),
      [board({ columnRole: "done" }), board({ id: "t2", columnRole: "done" })],
      "attention",
    ],
    [
      "a row needing attention",
      phaseRow("verified"),
      [board({ columnRole: "error" }), board({ id: "t2" })],
      "attention",
    ],
    ["a verified phase", phaseRow("verified"), [board({ columnRole: "run" }), board({ id: "t2" })], "completed"],
    ["a running row", phaseRow("pending"), [board({ columnRole: "run" }), board({ id: "t2" })], "active"],
    [
      "an active phase whose rows are done",
      phaseRow("active"),
      [board({ columnRole: "done" }), board({ id: "t2", columnRole: "done" })],
      "review",
    ],
    ["a row in review", null, [board({ columnRole: "review" }), board({ id: "t2" })], "review"],
    ["an active phase with work waiting", phaseRow("active"), [board(), board({ id: "t2" })], "active"],
    ["nothing started", null, [board(), board({ id: "t2" })], "pending"],
  ])("%s", (_case, row, tasks, kind) => {
    expect(phaseProgressSummary(phase, row, links, tasksOf(...tasks)).kind).toBe(kind);
  });

  it("counts the rows and sees checks left untested", () => {
    const tasks = tasksOf(board({ columnRole: "review" }), board({ id: "t2", columnRole: "done" }));
    expect(
      phaseProgressSummary(phase, phaseRow("active", [{ status: "passed" }, { status: "not_tested" }]), links, tasks),
    ).toEqual({
      kind: "review",
      completed: 1,
      active: 1,
      total: 2,
      attention: 0,
      openChecks: true,
    });
    expect(phaseProgressSummary(phase, phaseRow("active", [{ status: "passed" }]), links, tasks).openChecks).toBe(
      false,
    );
  });
});
