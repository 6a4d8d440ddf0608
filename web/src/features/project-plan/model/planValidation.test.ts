// The fixtures below are edited field by field; their shape is what the checks judge.
/* eslint-disable @typescript-eslint/no-explicit-any */
import { describe, expect, it } from "vitest";
import { link, plan, PLAN_ID, task } from "./planFixture";
import { planIssueMessages, planStructureSchema, strictPlanSchema } from "./planValidation";

const structureMessages = (document: unknown) => planIssueMessages(planStructureSchema.safeParse(document));
const strictMessages = (document: unknown) => planIssueMessages(strictPlanSchema.safeParse(document));

describe("plan checks", () => {
  it("accepts a sound plan in both checks except for the links the strict check requires", () => {
    expect(structureMessages(plan())).toEqual([]);
    expect(strictMessages(plan())).toEqual(["Task senza riferimenti all’analisi: Attività b (b)."]);
    expect(strictMessages(plan((d) => d.traceability.push(link("b", { relationship_type: "validates" }))))).toEqual([]);
  });

  it.each([
    [
      "a deadline before the start",
      (d: any) => (d.deadline = "2027-01-01"),
      "La scadenza di consegna non può precedere la data di partenza.",
    ],
    [
      "a repeated phase key",
      (d: any) => d.phases.push({ ...d.phases[0], tasks: [task("c", { startDate: "2027-01-04" })] }),
      "Chiavi delle fasi duplicate.",
    ],
    [
      "a phase ending before it starts",
      (d: any) => (d.phases[0].endDate = "2027-01-03"),
      "Date della fase non valide.",
    ],
    [
      "phases out of order",
      (d: any) =>
        d.phases.push({
          ...d.phases[0],
          key: "p0",
          startDate: "2027-01-01",
          endDate: "2027-01-20",
          tasks: [task("c")],
        }),
      "Le fasi devono essere ordinate per data di inizio.",
    ],
    [
      "a repeated release version",
      (d: any) => {
        const release = { version: "1.0", title: "Prima", acceptanceCriteria: ["Pubblicata"] };
        d.phases[0].release = release;
        d.phases.push({ ...d.phases[0], key: "p2", release, tasks: [task("c")] });
      },
      "Versioni delle release duplicate.",
    ],
    ["a repeated task key", (d: any) => d.phases[0].tasks.push(task("a")), "Chiavi delle attività duplicate."],
    [
      "a task outside its phase",
      (d: any) => (d.phases[0].tasks[0].endDate = "2027-01-20"),
      "Le date del task devono rientrare nella fase.",
    ],
    [
      "an existing task used twice",
      (d: any) => {
        d.phases[0].tasks[0].existingTaskId = "0e3a6f4c-2b7f-4f65-8bb1-6c1f1b0f8a11";
        d.phases[0].tasks[1].existingTaskId = "0e3a6f4c-2b7f-4f65-8bb1-6c1f1b0f8a11";
      },
      "Attività esistente collegata più volte.",
    ],
    ["a repeated dependency", (d: any) => (d.phases[0].tasks[1].dependsOnKeys = ["a", "a"]), "Dipendenze duplicate."],
    ["a dependency on no task", (d: any) => (d.phases[0].tasks[1].dependsOnKeys = ["z"]), "Dipendenza assente."],
    ["a dependency cycle", (d: any) => (d.phases[0].tasks[0].dependsOnKeys = ["b"]), "Dipendenze circolari."],
    [
      "a link to another analysis",
      (d: any) => (d.traceability[0].analysis_id = PLAN_ID),
      "Riferimento di tracciabilità inesistente o incoerente: a/R1/C1.",
    ],
    [
      "a link to a criterion of no requirement",
      (d: any) => (d.traceability[0].acceptance_criteria_id = "C9"),
      "Riferimento di tracciabilità inesistente o incoerente: a/R1/C9.",
    ],
    ["a repeated link", (d: any) => d.traceability.push(link("a")), "Relazioni di tracciabilità duplicate."],
  ])("refuses %s", (_name, change, expected) => {
    expect(structureMessages(plan(change))).toContain(expected);
  });

  it.each([
    [
      "a last phase that misses the deadline",
      (d: any) => (d.deadline = "2027-01-14"),
      "La consegna dell’ultima fase deve coincidere con la scadenza scelta.",
    ],
    [
      "an analysis still being written",
      (d: any) => (d.analysis.status = "analyzing"),
      "Analisi non pronta per la pianificazione.",
    ],
    ["a requirement no task implements", (d: any) => (d.traceability = []), "Requisito senza task: R1."],
    [
      "a criterion covered only partially",
      (d: any) => (d.traceability = [link("a", { coverage: "partial" }), link("b", { coverage: "partial" })]),
      "Criterio non coperto completamente: C1.",
    ],
    [
      "a criterion only documented",
      (d: any) =>
        (d.traceability = [
          link("a", { relationship_type: "documents" }),
          link("b", { relationship_type: "depends_on" }),
        ]),
      "Criterio non coperto completamente: C1.",
    ],
  ])("does not approve %s", (_name, change, expected) => {
    const document = plan(change);
    expect(structureMessages(document)).not.toContain(expected);
    expect(strictMessages(document)).toContain(expected);
  });

  it("names every broken field of a malformed document", () => {
    const result = planStructureSchema.safeParse(
      plan((d) => {
        d.phases[0].tasks[0].key = "chiave con spazi";
        d.mode = "waterfall";
      }),
    );
    expect(result.success).toBe(false);
    expect(result.error?.issues.map((entry) => entry.path.join("."))).toEqual(["mode", "phases.0.tasks.0.key"]);
  });
});
