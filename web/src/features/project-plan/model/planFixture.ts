// A small sound plan for tests: one phase, two tasks (b after a), one
// requirement with one criterion linked to a; `change` edits it in place.
/* eslint-disable @typescript-eslint/no-explicit-any */
export const ANALYSIS_ID = "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed";
export const PLAN_ID = "6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b";

export const task = (key: string, extra: Record<string, unknown> = {}) => ({
  key,
  title: `Attività ${key}`,
  description: "Descrizione",
  inputs: [],
  deliverables: ["Risultato"],
  startDate: "2027-01-04",
  endDate: "2027-01-08",
  acceptanceCriteria: ["Funziona"],
  dependsOnKeys: [],
  existingTaskId: null,
  ...extra,
});

export const link = (taskId: string, extra: Record<string, unknown> = {}) => ({
  analysis_id: ANALYSIS_ID,
  work_plan_id: PLAN_ID,
  section_id: "s1",
  requirement_id: "R1",
  acceptance_criteria_id: "C1",
  task_id: taskId,
  relationship_type: "implements",
  coverage: "complete",
  ...extra,
});

export function plan(change: (document: Record<string, any>) => void = () => undefined) {
  const document: Record<string, any> = {
    id: PLAN_ID,
    analysis: {
      id: ANALYSIS_ID,
      status: "ready_for_planning",
      requirements: [{ id: "R1", sectionId: "s1", text: "Menu", acceptanceCriteria: [{ id: "C1", text: "Prezzi" }] }],
    },
    traceability: [link("a")],
    objective: "Il sito",
    mode: "milestones",
    assumptions: [],
    deadline: "2027-01-15",
    phases: [
      {
        key: "p1",
        title: "Uno",
        goal: "Base",
        startDate: "2027-01-04",
        endDate: "2027-01-15",
        acceptanceCriteria: ["Si apre"],
        release: null,
        tasks: [task("a"), task("b", { dependsOnKeys: ["a"], startDate: "2027-01-08", endDate: "2027-01-15" })],
      },
    ],
  };
  change(document);
  return document;
}
