import { describe, expect, it } from "vitest";
import { phaseRepairTasks, phaseReport } from "./phaseReport";
import type { PlanTaskLink } from "./planTypes";

const check = (criterion: string, status: string) => ({
  criterion,
  status,
  coverage: "complete",
  limitations: [],
  evidence: `ls ${criterion}`,
});

describe("the phase's verification report", () => {
  it("marks the checks of a checklist a person approved by hand", () => {
    const report = phaseReport({
      report: {
        summary: "Tutto verificato",
        checks: [check("menu", "passed"), check("foto", "not_tested")],
        verifiedHead: "abc123",
        planVersion: 2,
        humanOverrides: [{ criteria: ["foto"] }],
      },
    });
    expect(report).toMatchObject({ summary: "Tutto verificato", verifiedHead: "abc123", planVersion: 2 });
    expect(report?.checks.map((entry) => [entry.criterion, entry.status, entry.overridden])).toEqual([
      ["menu", "passed", false],
      ["foto", "not_tested", true],
    ]);
  });

  it.each([
    ["no row", undefined],
    ["no report yet", { report: null }],
    ["checks that are not a list", { report: { summary: "x", checks: "tutti" } }],
    ["a check with an unknown verdict", { report: { checks: [check("menu", "forse")] } }],
  ])("is none for %s", (_, row) => {
    expect(phaseReport(row as never)).toBeNull();
  });

  it("reads an older report without plan version, commit or overrides", () => {
    expect(phaseReport({ report: { summary: "ok", checks: [check("menu", "failed")] } })).toEqual({
      summary: "ok",
      checks: [{ ...check("menu", "failed"), overridden: false }],
      verifiedHead: null,
      planVersion: null,
    });
  });
});

describe("the phase's correction tasks", () => {
  const link = (taskKey: string, phaseKey: string, evidence: unknown[] | null): PlanTaskLink => ({
    plan_id: "p",
    task_key: taskKey,
    task_id: null,
    phase_key: phaseKey,
    assignment_error: null,
    assignment_attempts: 0,
    repair_evidence: evidence,
  });

  it("lists only the phase's links with repair evidence, by round, then batch", () => {
    const links = [
      link("base:check:2:1", "base", [{ criterion: "menu", command: "ls menu.html" }]),
      link("base:check:1:2", "base", []),
      link("base:check:1:1", "base", [{ criterion: "foto" }]),
      link("home", "base", null),
      link("later:check:1:1", "later", []),
    ];
    const repairs = phaseRepairTasks("base", links);
    expect(repairs.map((repair) => [repair.link.task_key, repair.round, repair.batch])).toEqual([
      ["base:check:1:1", 1, 1],
      ["base:check:1:2", 1, 2],
      ["base:check:2:1", 2, 1],
    ]);
    expect(repairs[0].evidence).toEqual([{ criterion: "foto", command: "" }]);
    expect(repairs[2].evidence).toEqual([{ criterion: "menu", command: "ls menu.html" }]);
  });
});
