// The fixtures below are edited field by field; their shape is what the rules judge.
/* eslint-disable @typescript-eslint/no-explicit-any */
import { describe, expect, it } from "vitest";
import { PROJECT_DOCUMENT_FORMAT, type DocumentHeader } from "@/features/project-documents";
import { parsePublishedPlan, serializePlanDocument } from "./planFile";
import {
  addLink,
  addPhase,
  analysisCriteria,
  assertPlanRevisionAllowed,
  canRemovePhase,
  canRemoveTask,
  linesOf,
  lockedTaskKeys,
  removePhase,
  removeTask,
  updateTask,
  type EditablePlan,
} from "./planEditing";
import { ANALYSIS_ID, link, PLAN_ID, plan as fixture, task } from "./planFixture";

const plan = (change?: (document: Record<string, any>) => void) => fixture(change) as unknown as EditablePlan;
const twoPhases = () =>
  plan((d) =>
    d.phases.push({
      ...d.phases[0],
      key: "p2",
      startDate: "2027-01-15",
      endDate: "2027-01-20",
      tasks: [task("c", { dependsOnKeys: ["a"] })],
    }),
  );
const keysOf = (document: EditablePlan) => document.phases.map((phase) => phase.tasks.map((item) => item.key));

describe("plan editing", () => {
  it("keeps a task others depend on, and the only task of a phase", () => {
    const document = plan();
    expect([canRemoveTask(document, "a"), canRemoveTask(document, "b")]).toEqual([false, true]);
    expect(removeTask(document, "a")).toBe(document);
    const single = plan((d) => (d.phases[0].tasks = [task("a")]));
    expect(canRemoveTask(single, "a")).toBe(false);
  });

  it("removes a task with its links and leaves the given document as it was", () => {
    const document = plan((d) => d.traceability.push(link("b")));
    const removed = removeTask(document, "b");
    expect([keysOf(removed), removed.traceability.map((item) => item.task_id)]).toEqual([[["a"]], ["a"]]);
    expect(keysOf(document)).toEqual([["a", "b"]]);
  });

  it.each([
    ["the only phase", plan(), "p1", false],
    ["a phase another phase depends on", twoPhases(), "p1", false],
    ["a phase nothing depends on", twoPhases(), "p2", true],
  ])("phase removal: %s", (_, document, key, allowed) => {
    expect(canRemovePhase(document, key)).toBe(allowed);
  });

  it("removes a phase, its tasks and their links", () => {
    const document = plan((d) => {
      d.phases.unshift({ ...d.phases[0], key: "p0", tasks: [task("z")] });
      d.traceability.push(link("z"));
    });
    const removed = removePhase(document, "p0");
    expect([removed.phases.map((phase) => phase.key), removed.traceability.map((item) => item.task_id)]).toEqual([
      ["p1"],
      ["a"],
    ]);
  });

  it("adds a phase at the latest end date with one task inside it", () => {
    const added = addPhase(twoPhases()).phases[2];
    expect([added.startDate, added.endDate, added.tasks.length, added.tasks[0].startDate]).toEqual([
      "2027-01-20",
      "2027-01-20",
      1,
      "2027-01-20",
    ]);
    expect(added.key).toMatch(/^phase_[0-9a-f-]{36}$/);
    expect(added.tasks[0].key).toMatch(/^task_[0-9a-f-]{36}$/);
  });

  it("links a criterion once, and only one whose requirement has a section", () => {
    const document = plan((d) => d.analysis.requirements.push({ id: "R2", acceptanceCriteria: [{ id: "C2" }] }));
    const [linked, sectionless] = analysisCriteria(document);
    expect(addLink(document, "a", linked)).toBe(document);
    expect(addLink(document, "a", sectionless)).toBe(document);
    expect(addLink(document, "b", linked).traceability.at(-1)).toEqual(
      link("b", { relationship_type: "implements", coverage: "complete" }),
    );
  });

  it("reads one item per line, trimmed, without empty lines", () => {
    expect(linesOf(" uno \r\n\n  due\n \n")).toEqual(["uno", "due"]);
  });
});

describe("revision guard", () => {
  const verified = [{ phase_key: "p1", status: "verified" }];
  it.each([
    ["another analysis", (d: any) => (d.analysis.id = PLAN_ID), [], [], "La revisione deve riferirsi"],
    [
      "an older analysis revision",
      (d: any) => (d.analysis.revision = 0),
      [],
      [],
      "La revisione deve riferirsi alla stessa analisi, senza regredire.",
    ],
    [
      "a changed requirement only a started task takes up",
      (d: any) => (d.analysis.requirements[0].text = "Menu nuovo"),
      ["a"],
      [],
      "Il requisito è cambiato",
    ],
    ["a verified phase changed", (d: any) => (d.phases[0].goal = "Altro"), [], verified, "Le fasi concluse"],
    ["a started task changed", (d: any) => (d.phases[0].tasks[0].title = "Altro"), ["a"], [], "Il task “Attività a”"],
    [
      "a started task's links changed",
      (d: any) => (d.traceability[0].coverage = "partial"),
      ["a"],
      [],
      "I collegamenti dei task avviati sono immutabili.",
    ],
  ])("refuses %s", (_, change, locked, phases, message) => {
    const current = plan((d) => (d.analysis.revision = 1));
    const proposed = plan((d) => {
      d.analysis.revision = 1;
      change(d);
    });
    expect(() => assertPlanRevisionAllowed(current, proposed, new Set(locked), phases)).toThrow(message);
  });

  it("lets a task not started change, with a changed requirement it takes up", () => {
    const current = plan();
    const proposed = updateTask(
      plan((d) => (d.analysis.requirements[0].text = "Menu nuovo")),
      "b",
      { title: "Nuovo titolo" },
    );
    expect(() => assertPlanRevisionAllowed(current, proposed, new Set(["b"]), [])).toThrow();
    expect(() => assertPlanRevisionAllowed(current, proposed, new Set(), [])).not.toThrow();
  });

  it("counts a task as started once it has a board task", () => {
    const document = plan((d) => (d.phases[0].tasks[1].existingTaskId = ANALYSIS_ID));
    expect([...lockedTaskKeys(document, [{ task_key: "a", task_id: PLAN_ID }])].sort()).toEqual(["a", "b"]);
  });
});

describe("edited plan file", () => {
  const header: DocumentHeader = {
    format: PROJECT_DOCUMENT_FORMAT,
    kind: "plan",
    documentId: PLAN_ID,
    baseRevision: 1,
    manifestHash: "e".repeat(64),
    analysis: { id: ANALYSIS_ID, revision: 1, hash: "f".repeat(64) },
  };
  const sound = () => plan((d) => d.traceability.push(link("b", { relationship_type: "validates" })));

  it("reads back as the edited plan, with the analysis put in from the revision", () => {
    const edited = updateTask(sound(), "b", { description: "Con `codice`\n\n| a | b |\n|---|---|\n| 1 | 2 |" });
    const markdown = serializePlanDocument(edited, header);
    expect(markdown).not.toContain('"requirements"');
    const read = parsePublishedPlan(markdown, edited.analysis, header);
    expect(read).toEqual(edited);
    expect(read.phases[0].tasks[1].description).toBe("Con `codice`\n\n| a | b |\n|---|---|\n| 1 | 2 |");
  });

  it.each([
    ["a block delimiter", "prima\n\n<!-- /document:text -->\n\ndopo"],
    ["an open code fence", "```\ncodice senza chiusura"],
  ])("refuses a text holding %s", (_, text) => {
    expect(() => serializePlanDocument(updateTask(sound(), "a", { description: text }), header)).toThrow();
  });
});
