import { describe, expect, it } from "vitest";
import { planRequirements, requirementsPage, searchRequirements } from "./planRequirements";

const link = (requirement: string, criterion: string, extra: Record<string, string> = {}) => ({
  requirement_id: requirement,
  acceptance_criteria_id: criterion,
  relationship_type: "implements",
  coverage: "complete",
  ...extra,
});

const stored = (traceability: unknown[]) => ({
  analysis: {
    requirements: [
      {
        id: "R1",
        text: "Il menu",
        acceptanceCriteria: [
          { id: "C1", text: "Prezzi" },
          { id: "C2", text: "Allergeni" },
        ],
      },
      { id: "R2", text: "Le foto", acceptanceCriteria: [] },
    ],
  },
  traceability,
});

describe("requirement coverage", () => {
  it.each([
    ["no link", [], "absent", "absent"],
    [
      "every criterion implemented",
      [link("R1", "C1"), link("R1", "C2", { relationship_type: "validates" })],
      "complete",
      "absent",
    ],
    ["one criterion left", [link("R1", "C1")], "partial", "absent"],
    ["a partial link only", [link("R1", "C1"), link("R1", "C2", { coverage: "partial" })], "partial", "absent"],
    [
      "documenting does not cover",
      [link("R1", "C1"), link("R1", "C2", { relationship_type: "documents" })],
      "partial",
      "absent",
    ],
    ["no criteria, a complete link", [link("R2", "X")], "absent", "complete"],
    ["no criteria, a partial link", [link("R2", "X", { coverage: "partial" })], "absent", "partial"],
  ])("%s", (_name, links, first, second) => {
    expect(planRequirements(stored(links)).map((row) => row.coverage)).toEqual([first, second]);
  });

  it("reads nothing from a plan without an analysis", () => {
    expect(planRequirements(undefined)).toEqual([]);
    expect(planRequirements({ analysis: { requirements: [{ text: "senza id" }] } })).toEqual([]);
  });
});

describe("requirement search and pages", () => {
  const rows = planRequirements(stored([]));
  it.each([
    ["", ["R1", "R2"]],
    ["r2", ["R2"]],
    ["MENU", ["R1"]],
    ["allerg", ["R1"]],
    ["  foto ", ["R2"]],
    ["nulla", []],
  ])("%j finds %j", (query, ids) => {
    expect(searchRequirements(rows, query).map((row) => row.id)).toEqual(ids);
  });

  it.each([
    [0, 1, 1, 1, 0],
    [25, 1, 1, 3, 10],
    [25, 3, 3, 3, 5],
    [25, 9, 3, 3, 5],
    [10, 2, 1, 1, 10],
  ])("%i items at page %i: page %i of %i with %i items", (count, asked, page, pages, size) => {
    const result = requirementsPage(
      Array.from({ length: count }, (_, index) => index),
      asked,
    );
    expect([result.page, result.pages, result.items.length]).toEqual([page, pages, size]);
  });
});
