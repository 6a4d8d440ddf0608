import { describe, expect, it } from "vitest";
import {
  applySuggestion,
  calendarProblems,
  checkedAdvice,
  choiceProblems,
  defaultSetupForm,
  keptGeneration,
  mergeConstraints,
  withSettledChoices,
  type TechnicalChoice,
} from "./planSetup";

const form = (changes: Partial<ReturnType<typeof defaultSetupForm>>) => ({
  ...defaultSetupForm("2027-01-04"),
  ...changes,
});

const choice = (field: string, value: string, extra: Partial<TechnicalChoice> = {}): TechnicalChoice => ({
  field,
  value,
  origin: "user",
  evidence: "",
  originalValue: "",
  overrideReason: "",
  ...extra,
});

describe("the calendar step", () => {
  it.each([
    ["the defaults", {}, []],
    ["a deadline after the start", { deadline: "2027-02-01" }, []],
    ["a deadline on the start day", { deadline: "2027-01-04" }, []],
    ["a deadline before the start", { deadline: "2027-01-03" }, ["deadlineBeforeStart"]],
    ["a day the month lacks", { startDate: "2027-02-29" }, ["invalidStartDate"]],
    ["a leap day", { startDate: "2028-02-29" }, []],
    ["no start", { startDate: "" }, ["invalidStartDate"]],
    ["a broken deadline", { deadline: "2027-13-01" }, ["invalidDeadline"]],
    ["sprints of 60 days", { mode: "sprints" as const, sprintDays: 60 }, []],
    ["sprints of 61 days", { mode: "sprints" as const, sprintDays: 61 }, ["sprintDays"]],
    ["sprints of no days", { mode: "sprints" as const, sprintDays: 0 }, ["sprintDays"]],
    ["sprints of half days", { mode: "sprints" as const, sprintDays: 1.5 }, ["sprintDays"]],
    ["milestones ignore the sprint length", { sprintDays: 0 }, []],
  ])("%s", (_name, changes, problems) => {
    expect(calendarProblems(form(changes))).toEqual(problems);
  });
});

describe("the technical choices", () => {
  it.each([
    ["none excluded", null, []],
    ["none kept", [], []],
    ["one of the user's", [choice("Database", "PostgreSQL")], []],
    ["the same field twice, in another case", [choice("Database", "a"), choice("database ", "b")], ["choiceDuplicate"]],
    ["an empty value", [choice("Database", " ")], ["choiceValue"]],
    ["a value too long", [choice("Database", "x".repeat(501))], ["choiceValue"]],
    [
      "an analysis value changed without a reason",
      [choice("Lingua", "Inglese", { origin: "analysis", originalValue: "Italiano", evidence: "in italiano" })],
      ["overrideReasonMissing"],
    ],
    [
      "an analysis value changed with a reason",
      [
        choice("Lingua", "Inglese", {
          origin: "analysis",
          originalValue: "Italiano",
          evidence: "in italiano",
          overrideReason: "Clienti esteri",
        }),
      ],
      [],
    ],
  ])("%s", (_name, choices, problems) => {
    expect(choiceProblems(choices)).toEqual(problems);
  });
});

describe("the planning agent's technical advice", () => {
  const TEXT = "Il sito è scritto in italiano e i prezzi sono in euro.";
  const advice = (constraints: unknown[], suggestions: unknown[] = []) => ({
    summary: "Sito semplice",
    constraints,
    suggestions,
    questions: [],
  });
  const constraint = (field: string, value: string, evidence: string) => ({ field, value, evidence });

  it.each([
    ["evidence found word for word", advice([constraint("Lingua", "Italiano", "scritto in italiano")]), null],
    [
      "evidence not in the analysis",
      advice([constraint("Lingua", "Italiano", "scritto in inglese")]),
      "adviceUnverified",
    ],
    [
      "two constraints on one field",
      advice([constraint("Lingua", "Italiano", "italiano"), constraint("lingua", "Inglese", "euro")]),
      "adviceInvalid",
    ],
    ["an unknown field in the answer", { ...advice([]), extra: 1 }, "adviceInvalid"],
    ["no answer", null, "adviceInvalid"],
  ])("%s", (_name, answer, problem) => {
    const checked = checkedAdvice(answer, TEXT);
    expect("problem" in checked ? checked.problem : null).toBe(problem);
  });

  it("fills the matching choice and adds the others, each with its evidence", () => {
    const checked = checkedAdvice(
      advice([constraint("lingua", "Italiano", "in italiano"), constraint("Valuta", "Euro", "in euro")]),
      TEXT,
    );
    if (!("advice" in checked)) throw new Error(checked.problem);
    const merged = mergeConstraints([choice("Lingua", "Inglese"), choice("Hosting", "VPS")], checked.advice);
    expect(merged.map((item) => [item.field, item.value, item.origin, item.originalValue, item.evidence])).toEqual([
      ["Lingua", "Italiano", "analysis", "Italiano", "in italiano"],
      ["Hosting", "VPS", "user", "", ""],
      ["Valuta", "Euro", "analysis", "Euro", "in euro"],
    ]);
  });

  it("takes a suggestion in place of a choice on the same field", () => {
    const suggestion = { field: "hosting", value: "Statico", reason: "Poche pagine", alternatives: "" };
    expect(applySuggestion([choice("Hosting", "VPS")], suggestion)).toEqual([
      choice("hosting", "Statico", { origin: "ai" }),
    ]);
    expect(applySuggestion([], suggestion)).toHaveLength(1);
  });

  it("adds the choices the architecture settled where no choice has their field, and keeps the setup excluded", () => {
    const settled = [choice("Hosting", "Statico", { origin: "analysis", originalValue: "Statico" })];
    const mine = [choice("Lingua", "Italiano")];
    const added = withSettledChoices(mine, settled);
    expect(added?.map((item) => [item.field, item.value, item.origin])).toEqual([
      ["Lingua", "Italiano", "user"],
      ["Hosting", "Statico", "analysis"],
    ]);
    expect(choiceProblems(added)).toEqual([]);
    const kept = [choice("hosting ", "VPS")];
    expect(withSettledChoices(kept, settled)).toBe(kept);
    expect(withSettledChoices(null, settled)).toBeNull();
  });
});

describe("keptGeneration", () => {
  const kept = {
    plannerId: "agent-1",
    startDate: "2027-01-04",
    mode: "milestones",
    sprintDays: null,
    deadline: null,
    technicalSetup: {
      confirmed: true,
      decisions: [
        { field: "Hosting", value: "Statico", origin: "ai", evidence: "", originalValue: "", overrideReason: "" },
      ],
    },
    existingTasks: [],
    project: { name: "Sito", description: null },
  };

  it("reads the setup a generation checkpointed, to go on with it", () => {
    expect(keptGeneration(kept)).toEqual({
      plannerId: "agent-1",
      startDate: "2027-01-04",
      mode: "milestones",
      sprintDays: 14,
      deadline: null,
      choices: kept.technicalSetup.decisions,
    });
    expect(keptGeneration({ ...kept, technicalSetup: null })?.choices).toBeNull();
  });

  it.each([
    ["no planner", { ...kept, plannerId: "" }],
    ["another mode", { ...kept, mode: "weeks" }],
    ["no input at all", null],
  ])("holds nothing to go on with for %s", (_, input) => {
    expect(keptGeneration(input)).toBeNull();
  });
});
