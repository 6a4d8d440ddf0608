import { describe, expect, it } from "vitest";
import type { AnalysisGap } from "@/features/document-runs";
import { parseAnalysisDocument } from "./analysisDocument";
import { analysisFixture } from "./analysisFixture";
import { withPlanGaps } from "./planGaps";

const gap = (fields: Partial<AnalysisGap> = {}): AnalysisGap => ({
  title: "Allergeni",
  description: "Il piano non sa come indicare gli allergeni.",
  question: "Quali allergeni vanno indicati?",
  suggestedOptions: ["Tutti i 14", "Nessuno"],
  requirementId: "R1",
  criterionId: "C1",
  reason: "Il criterio non dice quali allergeni.",
  ...fields,
});

const added = (gaps: AnalysisGap[]) => {
  const before = analysisFixture();
  return withPlanGaps(before, gaps).decisions.slice(before.decisions.length);
};

describe("plan gaps recorded on the analysis", () => {
  it("adds a blocking, pending decision tied to the requirement, its section and criterion", () => {
    const analysis = withPlanGaps({ ...analysisFixture(), status: "ready_for_planning" }, [gap()]);
    const decision = analysis.decisions.at(-1)!;
    expect(decision).toMatchObject({
      decision_type: "incomplete_requirement",
      blocking: true,
      priority: "high",
      status: "pending",
      related_section_ids: ["section_source_text"],
      related_requirement_ids: ["R1"],
      related_acceptance_criteria_ids: ["C1"],
      rationale: "Il criterio non dice quali allergeni.",
      response: null,
    });
    expect(analysis.status).toBe("awaiting_decisions");
    // What it saves is an analysis the model accepts.
    expect(() => parseAnalysisDocument(analysis)).not.toThrow();
  });

  it.each([
    ["a question already open on the same criterion", [gap({ question: "In quale valuta sono i prezzi?" })], 0],
    ["the same gap twice in one delivery", [gap(), gap({ question: " Quali allergeni vanno indicati? " })], 1],
    ["the same question on no criterion", [gap({ criterionId: null, requirementId: null })], 1],
    ["a gap naming only the criterion", [gap({ requirementId: undefined })], 1],
  ])("%s", (_case, gaps, count) => {
    expect(added(gaps)).toHaveLength(count);
  });

  it("asks again a question whose earlier decision was resolved", () => {
    const analysis = analysisFixture();
    analysis.decisions[0] = { ...analysis.decisions[0], status: "resolved", response: "Euro" };
    expect(withPlanGaps(analysis, [gap({ question: "In quale valuta sono i prezzi?" })]).decisions).toHaveLength(2);
  });

  it.each([
    ["a criterion of no requirement", gap({ criterionId: "C9" })],
    ["an unknown requirement", gap({ requirementId: "R9", criterionId: null })],
    ["a criterion without its requirement", gap({ requirementId: undefined, criterionId: "C9" })],
  ])("refuses %s", (_case, bad) => {
    expect(() => withPlanGaps(analysisFixture(), [bad])).toThrow(
      "La lacuna non corrisponde a un criterio del requisito indicato.",
    );
  });
});
