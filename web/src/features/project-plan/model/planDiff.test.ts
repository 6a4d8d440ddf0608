import { describe, expect, it } from "vitest";
import { diffPlanVersions } from "./planDiff";

const task = (key: string, title: string, extra: Record<string, unknown> = {}) => ({
  key,
  title,
  description: `Fare ${title}`,
  inputs: [],
  deliverables: [`${title} pronta`],
  startDate: "2027-01-04",
  endDate: "2027-01-08",
  acceptanceCriteria: [`${title} verificata`],
  dependsOnKeys: [],
  existingTaskId: null,
  ...extra,
});

const plan = () => ({
  objective: "Aprire il sito",
  mode: "milestones",
  assumptions: [],
  analysis: { requirements: [{ id: "R1", text: "Il menu", acceptanceCriteria: [{ id: "C1", text: "Prezzi" }] }] },
  traceability: [],
  phases: [
    { key: "base", title: "Base", goal: "Il menu", tasks: [task("menu", "Menu"), task("foto", "Foto")] },
    { key: "lancio", title: "Lancio", goal: "In linea", tasks: [task("dominio", "Dominio")] },
  ],
});

type Plan = ReturnType<typeof plan>;
const edited = (edit: (p: Plan) => void) => {
  const next = plan();
  edit(next);
  return next;
};
const summary = (before: unknown, after: unknown) =>
  diffPlanVersions(before, after).map((change) => `${change.id} ${change.kind}`);

describe("plan version comparison", () => {
  it("finds nothing between equal versions, whatever the key order", () => {
    const reordered = {
      ...plan(),
      phases: plan().phases.map(({ tasks, ...phase }) => ({
        tasks,
        ...Object.fromEntries(Object.entries(phase).reverse()),
      })),
    };
    expect(diffPlanVersions(plan(), reordered)).toEqual([]);
  });

  it.each([
    ["a changed objective", (p: Plan) => (p.objective = "Altro"), ["objective modified"]],
    ["a new deadline", (p: Plan) => Object.assign(p, { deadline: "2027-02-01" }), ["deadline added"]],
    [
      "a removed phase",
      (p: Plan) => p.phases.pop(),
      ["phase:lancio removed", "task:dominio removed", "phaseOrder modified"],
    ],
    [
      "a task moved to another phase",
      (p: Plan) => p.phases[1].tasks.push(p.phases[0].tasks.pop()!),
      ["task:foto:phase modified"],
    ],
    ["two tasks swapped", (p: Plan) => p.phases[0].tasks.reverse(), ["taskOrder:base modified"]],
    [
      "a task's new prerequisite",
      (p: Plan) => (p.phases[0].tasks[1].dependsOnKeys = ["menu"] as never),
      ["task:foto:dependsOnKeys modified"],
    ],
    [
      "a requirement's new criterion",
      (p: Plan) => p.analysis.requirements[0].acceptanceCriteria.push({ id: "C2", text: "Foto" }),
      ["requirement:R1:acceptanceCriteria modified"],
    ],
  ])("lists %s", (_name, edit, expected) => {
    expect(summary(plan(), edited(edit as (p: Plan) => void))).toEqual(expected);
  });

  it("names each change by where it is and keeps both values", () => {
    const [change] = diffPlanVersions(
      plan(),
      edited((p) => (p.phases[0].tasks[0].title = "Carta")),
    );
    expect(change).toEqual({
      id: "task:menu:title",
      context: ["Base", "Carta"],
      field: "title",
      before: "Menu",
      after: "Carta",
      kind: "modified",
    });
  });

  it("compares the technical setup choice by choice", () => {
    const setup = (value: string, confirmed: boolean) => ({
      confirmed,
      decisions: [{ field: "Linguaggio", value, origin: "user", evidence: "", originalValue: "", overrideReason: "" }],
    });
    expect(
      summary({ ...plan(), technicalSetup: setup("PHP", false) }, { ...plan(), technicalSetup: setup("Go", true) }),
    ).toEqual(["setup:Linguaggio modified", "setup:confirmed modified"]);
    expect(summary(plan(), { ...plan(), technicalSetup: setup("Go", true) })).toEqual(["technicalSetup added"]);
  });
});
