import { describe, expect, it } from "vitest";
import type { AnalysisDecision, AnalysisDocument } from "./analysisDocument";
import { analysisFixture } from "./analysisFixture";
import { decisionPlace, navigatedDecision } from "./decisionNavigation";

type Shape = [
  id: string,
  blocking: boolean,
  priority: AnalysisDecision["priority"],
  status?: AnalysisDecision["status"],
];

function withDecisions(...shapes: Shape[]): AnalysisDocument {
  const analysis = analysisFixture();
  const base = analysis.decisions[0];
  analysis.decisions = shapes.map(([id, blocking, priority, status = "pending"]) => ({
    ...base,
    decision_id: id,
    blocking,
    priority,
    status,
  }));
  return analysis;
}

describe("the decision the address leads to", () => {
  it.each<[string, Shape[], string | null]>([
    [
      "a blocking low one before a non-blocking critical one",
      [
        ["a", false, "critical"],
        ["b", true, "low"],
      ],
      "b",
    ],
    [
      "by priority among blocking ones",
      [
        ["a", true, "medium"],
        ["b", true, "critical"],
        ["c", true, "high"],
      ],
      "b",
    ],
    [
      "by priority among the rest",
      [
        ["a", false, "low"],
        ["b", false, "medium"],
      ],
      "b",
    ],
    [
      "the first of equals",
      [
        ["a", false, "high"],
        ["b", false, "high"],
      ],
      "a",
    ],
    [
      "open ones only",
      [
        ["a", true, "critical", "resolved"],
        ["b", false, "low", "answered"],
      ],
      "b",
    ],
    [
      "nothing when none is open",
      [
        ["a", true, "critical", "resolved"],
        ["b", false, "low", "rejected"],
      ],
      null,
    ],
  ])("next picks %s", (_name, shapes, expected) => {
    expect(navigatedDecision(withDecisions(...shapes), "next", null)).toBe(expected);
  });

  it("does not count architecture decisions or decisions a review set aside as next", () => {
    const analysis = withDecisions(["arch", true, "critical"], ["dup", true, "critical"], ["plain", false, "low"]);
    analysis.decisions[0].scope = "architecture";
    analysis.decisions[1].review = { ...analysis.decisions[1].review!, verdict: "duplicate" } as never;
    expect(navigatedDecision(analysis, "next", null)).toBe("plain");
  });

  const before = withDecisions(["a", false, "low"], ["b", false, "low"], ["c", false, "low"], ["d", false, "low"]);
  it.each<[string, Shape[], string | null]>([
    [
      "the next open one after it",
      [
        ["a", false, "low"],
        ["b", false, "low", "resolved"],
        ["c", false, "low"],
      ],
      "c",
    ],
    [
      "skipping closed ones",
      [
        ["a", false, "low"],
        ["b", false, "low", "rejected"],
        ["c", false, "low", "resolved"],
        ["d", false, "low"],
      ],
      "d",
    ],
    [
      "wrapping around to the start",
      [
        ["a", false, "low"],
        ["b", false, "low", "resolved"],
        ["c", false, "low", "resolved"],
        ["d", false, "low", "resolved"],
      ],
      "a",
    ],
    [
      "one it no longer holds counts as closed",
      [
        ["a", false, "low"],
        ["c", false, "low"],
      ],
      "c",
    ],
    [
      "nothing when none is left",
      [
        ["a", false, "low", "resolved"],
        ["b", false, "low", "resolved"],
      ],
      null,
    ],
  ])("a decision closed by the reload gives way to %s", (_name, shapes, expected) => {
    expect(navigatedDecision(withDecisions(...shapes), "b", before)).toBe(expected);
  });

  it("keeps a named decision that is still open, or that was already closed when first shown", () => {
    const closed = withDecisions(["a", false, "low"], ["b", false, "low", "resolved"]);
    expect(navigatedDecision(before, "c", before)).toBe("c");
    expect(navigatedDecision(closed, "b", null)).toBe("b");
    expect(navigatedDecision(closed, "b", closed)).toBe("b");
  });
});

describe("where a decision stands", () => {
  it("is the block holding its quote, else the block of its requirement", () => {
    const analysis = analysisFixture();
    const [decision] = analysis.decisions;
    const text = "# Sito\n\nIl menu mostra i piatti.\n\nPrezzi in euro.";
    analysis.functionalDocuments = [{ sourceId: "source_text", text }];
    decision.narrativeQuote = "Prezzi in euro.";
    expect(decisionPlace(analysis, "D1")).toEqual({ sourceId: "source_text", blockStart: text.indexOf("Prezzi") });
    decision.narrativeQuote = undefined;
    decision.sourceQuote = undefined;
    analysis.functionalDocuments[0].text = "# Sito\n\nIl menu [R1] mostra i piatti.";
    expect(decisionPlace(analysis, "D1")).toEqual({ sourceId: "source_text", blockStart: 8 });
    expect(decisionPlace(analysis, "D9")).toBeNull();
  });
});
