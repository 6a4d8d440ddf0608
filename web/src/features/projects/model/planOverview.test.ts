import { describe, expect, it } from "vitest";
import type { PlanPhaseRow, PlanTaskLink, ProjectPlan } from "@/features/project-plan";
import { planOverview, planOverviewStatus, type PlanOverviewTask } from "./planOverview";

const today = "2026-03-10";
const roles = { done: "done", run: "run", error: "error" };

function plan(extra: Partial<ProjectPlan> = {}, deadline: string | null = null): ProjectPlan {
  return {
    id: "plan",
    project_id: "project",
    version: 2,
    status: "active",
    worker_error: null,
    document: {
      deadline,
      phases: [
        {
          key: "p1",
          title: "Fondazioni",
          endDate: "2026-03-10",
          tasks: [
            { key: "scavo", title: "Scavo", endDate: "2026-03-05", existingTaskId: null },
            { key: "getto", title: "Getto", endDate: "2026-03-09", existingTaskId: null },
          ],
        },
        {
          key: "p2",
          title: "Copertura",
          endDate: "2026-04-30",
          tasks: [
            { key: "tetto", title: "Tetto", endDate: "2026-04-20", existingTaskId: null },
            { key: "gronde", title: "Gronde", endDate: "2026-04-25", existingTaskId: null },
          ],
        },
      ],
    },
    ...extra,
  };
}

const link = (task_key: string, task_id: string | null, phase_key: string): PlanTaskLink => ({
  plan_id: "plan",
  task_key,
  task_id,
  phase_key,
  assignment_error: null,
  assignment_attempts: 0,
  repair_evidence: null,
});
const links = [link("scavo", "t-scavo", "p1"), link("getto", "t-getto", "p1"), link("tetto", "t-tetto", "p2")];

function task(id: string, columnRole: string | null, extra: Partial<PlanOverviewTask> = {}): PlanOverviewTask {
  return {
    id,
    name: id,
    end_date: null,
    boardColumn: columnRole ?? "todo",
    task_number: Number(id.length),
    assignee_ids: [],
    agent_ids: [],
    columnRole,
    awaitingApproval: false,
    ...extra,
  };
}

function overviewOf(current: ProjectPlan, tasks: PlanOverviewTask[], phases: PlanPhaseRow[] = []) {
  return planOverview(current, phases, links, tasks, tasks, [], roles, today);
}

const phaseRow = (phase_key: string, status: string, error: string | null = null): PlanPhaseRow => ({
  plan_id: "plan",
  phase_key,
  status,
  repair_round: 0,
  report: null,
  error,
});

describe("planOverview", () => {
  const tasks = [
    task("t-scavo", "done", { assignee_ids: ["u1"] }),
    task("t-getto", "run", { assignee_ids: ["u1"], agent_ids: ["bot"] }),
    task("t-tetto", null, { archived_at: "2026-03-01" }),
  ];

  it("summarises the plan tasks' progress, with an archived task as unavailable on its phase", () => {
    const overview = overviewOf(plan(), tasks);
    expect(overview).toMatchObject({
      plan: { version: 2, status: "active" },
      total: 4,
      completed: 1,
      progress: 25,
      inProgress: 1,
      overdue: 1,
      awaitingApproval: 0,
      agents: ["bot"],
      userWorkload: { u1: 1 },
      agentWorkload: { bot: 1 },
    });
    expect(overview.distribution.map((entry) => [entry.title, entry.count, entry.color])).toEqual([
      ["Completato", 1, "#10b981"],
      ["In corso", 1, "#3b82f6"],
      ["In verifica", 0, "#8b5cf6"],
      ["Richiede intervento", 1, "#d97706"],
      ["Da iniziare", 1, "#94a3b8"],
    ]);
    // Getto is late, Tetto's board task was archived and leads to its phase.
    expect(overview.attention.map((row) => [row.id, row.detail, row.planPhaseKey])).toEqual([
      ["t-getto", "", undefined],
      ["t-tetto", "Attività archiviata o non disponibile.", "p2"],
    ]);
    expect(overview.upcoming.find((row) => row.id === "plan-task:gronde")?.planPhaseKey).toBe("p2");
    expect(planOverviewStatus(overview)).toBe("monitor");
  });

  it("lists a phase ending today among the milestones, before tasks of that day, and never a verified one", () => {
    const open = overviewOf(plan({}, "2026-04-30"), tasks, [phaseRow("p1", "active")]);
    expect(open.upcoming.map((row) => [row.id, row.boardColumn, row.milestone])).toEqual([
      ["plan-phase:p1", "active", true],
      ["t-tetto", "attention", false],
      ["plan-task:gronde", "pending", false],
      ["plan-deadline", "pending", true],
      ["plan-phase:p2", "pending", true],
    ]);
    const verified = overviewOf(plan(), tasks, [phaseRow("p1", "verified")]);
    expect(verified.upcoming.map((row) => row.id)).not.toContain("plan-phase:p1");
    const completed = overviewOf(plan({ status: "completed" }, "2026-04-30"), tasks);
    expect(completed.upcoming.map((row) => row.id)).not.toContain("plan-deadline");
  });

  it("asks to approve a draft, and counts it as awaiting approval", () => {
    const overview = overviewOf(plan({ status: "draft" }), tasks);
    const approval = overview.attention.find((row) => row.id === "plan-approval");
    expect(approval).toMatchObject({ name: "Approva piano", planPhaseKey: "p1" });
    expect(overview.awaitingApproval).toBe(1);
  });

  it("asks for the final delivery of a ready plan, on its deadline or else its latest phase end", () => {
    const byPhase = overviewOf(plan({ status: "ready" }), tasks);
    expect(byPhase.attention.find((row) => row.id === "plan-merge")).toMatchObject({
      name: "Consegna finale",
      end_date: "2026-04-30",
      planPhaseKey: "p2",
    });
    expect(byPhase.awaitingApproval).toBe(1);
    const byDeadline = overviewOf(plan({ status: "ready" }, "2026-05-15"), tasks);
    expect(byDeadline.attention.find((row) => row.id === "plan-merge")?.end_date).toBe("2026-05-15");
  });

  it("shows a blocked phase, and the worker's error only when no blocked phase already tells it", () => {
    const told = overviewOf(plan({ worker_error: "Agente assente" }), tasks, [
      phaseRow("p2", "blocked", "Agente assente"),
    ]);
    expect(told.attention.filter((row) => row.detail === "Agente assente").map((row) => row.id)).toEqual([
      "plan-phase:p2",
    ]);
    const untold = overviewOf(plan({ worker_error: "Agente assente" }), tasks);
    expect(untold.attention[0]).toMatchObject({
      id: "plan-error",
      name: "Il piano richiede attenzione",
      planPhaseKey: "p2",
    });
    expect(untold.blocked).toBe(overviewOf(plan(), tasks).blocked + 1);
  });

  it("counts approvals as awaiting, not as blocked", () => {
    const asked = [task("t-scavo", null, { awaitingApproval: true, details: null }), ...tasks.slice(1)];
    const overview = overviewOf(plan(), asked);
    expect(overview.attention.find((row) => row.id === "t-scavo")).toMatchObject({
      approval: true,
      detail: "In attesa dell’approvazione di un collega.",
    });
    expect(overview).toMatchObject({ awaitingApproval: 1, blocked: 2 });
  });

  it.each([
    { case: "nothing started", links: [], board: [], status: "notStarted" },
    {
      case: "work running",
      links: [link("tetto", "t-getto", "p2")],
      board: [task("t-getto", "run")],
      status: "onTrack",
    },
  ])("with $case and nothing late the status is $status", ({ links: linked, board, status }) => {
    const early = { ...plan(), document: { ...plan().document, phases: [plan().document.phases[1]] } };
    const overview = planOverview(early, [], linked, board, board, [], roles, today);
    expect(planOverviewStatus(overview)).toBe(status);
  });

  it("is completed once the plan is", () => {
    const done = tasks.map((entry) => ({ ...entry, archived_at: null, columnRole: "done", boardColumn: "done" }));
    const overview = overviewOf(plan({ status: "completed" }), done, [
      phaseRow("p1", "verified"),
      phaseRow("p2", "verified"),
    ]);
    expect(planOverviewStatus(overview)).toBe("completedProject");
  });
});
