import { describe, expect, it } from "vitest";
import type { AnalysisStatus } from "@/features/project-analysis";
import { draftAnalysisState } from "./draftAnalysis";

const ID = "2f1c7c1e-3d4b-4d5e-9f60-7a8b9c0d1e2f";
const header = { format: "project-document-v1", kind: "plan", analysis: { id: ID, revision: 4, hash: "a".repeat(64) } };
const record = (publishedRevision: number | null, status: AnalysisStatus, id = ID) => ({
  id,
  publishedRevision,
  document: { status } as never,
});

describe("a plan draft waiting for its analysis", () => {
  it.each([
    ["still loading", header, undefined, "checking"],
    ["answered and published again", header, record(6, "ready_for_planning"), "ready"],
    ["completed since", header, record(5, "completed"), "ready"],
    ["the gaps recorded but not answered", header, record(5, "awaiting_decisions"), "unresolved"],
    ["not published past the draft", header, record(4, "ready_for_planning"), "unresolved"],
    ["never published", header, record(null, "ready_for_planning"), "unresolved"],
    [
      "another analysis now",
      header,
      record(9, "ready_for_planning", "8e1c7c1e-3d4b-4d5e-9f60-7a8b9c0d1e2f"),
      "otherAnalysis",
    ],
    ["no analysis any more", header, null, "otherAnalysis"],
    ["a draft naming no analysis", { kind: "plan" }, record(9, "ready_for_planning"), "otherAnalysis"],
  ])("%s", (_case, draftHeader, analysis, expected) => {
    expect(draftAnalysisState(draftHeader, analysis)).toBe(expected);
  });
});
