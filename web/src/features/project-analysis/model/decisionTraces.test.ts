import { describe, expect, it } from "vitest";
import type { AnalysisDecision, AnalysisDocument } from "./analysisDocument";
import { decisionReason, decisionTraces } from "./decisionTraces";
import { markdownBlocks } from "./markdownBlocks";

const TEXT = "# Menu\n\nIl menu mostra i piatti.\n\nI prezzi sono in euro.";

const decision = (id: string, changes: Partial<AnalysisDecision>) =>
  ({
    decision_id: id,
    status: "resolved",
    response: "Euro",
    rationale: "Serve per i prezzi.",
    description: "La valuta non è indicata.",
    ...changes,
  }) as AnalysisDecision;

const placed = (decisions: AnalysisDecision[]) => {
  const traces = decisionTraces({ decisions } as unknown as AnalysisDocument, TEXT, markdownBlocks(TEXT));
  return Object.fromEntries([...traces].map(([start, list]) => [start, list.map((item) => item.decision_id)]));
};

describe("answered decisions beside their passage", () => {
  it("places each at the block where its quote ends, the narrative quote first", () => {
    expect(
      placed([
        decision("D1", { sourceQuote: "mostra i piatti" }),
        decision("D2", { narrativeQuote: "in euro", sourceQuote: "mostra i piatti" }),
        decision("D3", { narrativeQuote: "non nel testo", sourceQuote: "I prezzi" }),
      ]),
    ).toEqual({ [TEXT.indexOf("Il menu")]: ["D1"], [TEXT.indexOf("I prezzi")]: ["D2", "D3"] });
  });

  it.each([
    ["open", decision("D1", { status: "pending", sourceQuote: "mostra i piatti" })],
    ["without an answer", decision("D1", { response: null, sourceQuote: "mostra i piatti" })],
    ["quoting nothing of the text", decision("D1", { sourceQuote: "altrove" })],
  ])("leaves out a decision %s", (_name, item) => {
    expect(placed([item])).toEqual({});
  });

  it("gives the description as the reason once the rationale only says the answer was incorporated", () => {
    expect(decisionReason(decision("D1", {}))).toBe("Serve per i prezzi.");
    expect(decisionReason(decision("D1", { rationale: "Risposta incorporata nei requisiti." }))).toBe(
      "La valuta non è indicata.",
    );
  });
});
