import { describe, expect, it } from "vitest";
import type { AnalysisDecision, AnalysisDocument } from "./analysisDocument";
import { analysisOutline, initiallyOpenHeadings, outlineBranch, type OutlineHeading } from "./analysisOutline";
import { markdownBlocks } from "./markdownBlocks";

const TEXT = [
  "# Sito",
  "Introduzione.",
  "## Menu",
  "Il menu mostra i piatti.",
  "### Prezzi",
  "I prezzi sono in euro.",
  "#### Sconti",
  "Sconti il martedì.",
  "## 3. Consegna",
  "Consegna a domicilio.",
  "# Fuori ambito",
  "Niente pagamenti.",
].join("\n\n");

const decision = (id: string, quote: string, changes: Partial<AnalysisDecision> = {}) =>
  ({
    decision_id: id,
    status: "pending",
    response: null,
    narrativeQuote: quote,
    rationale: "",
    description: "",
    ...changes,
  }) as AnalysisDecision;

const DECISIONS = [
  decision("D1", "mostra i piatti"),
  decision("D2", "in euro"),
  decision("D3", "martedì", { status: "resolved", response: "Sì" }),
  decision("D4", "a domicilio", { status: "rejected", response: "No" }),
  decision("D5", "Niente pagamenti", { review: { verdict: "out_of_scope" } as AnalysisDecision["review"] }),
  decision("D6", "non nel testo"),
];

const outline = () => {
  const blocks = markdownBlocks(TEXT);
  return { blocks, ...analysisOutline({ decisions: DECISIONS } as unknown as AnalysisDocument, TEXT, blocks) };
};

const flat = (nodes: readonly OutlineHeading[]): OutlineHeading[] => nodes.flatMap((n) => [n, ...flat(n.children)]);

describe("analysis outline", () => {
  it("numbers the heading tree unless a title carries its own number, and counts open decisions per section", () => {
    const { headings, openTotal } = outline();
    expect(
      flat(headings).map((node) => [
        node.number,
        node.title,
        node.openCount,
        node.decisions.map((d) => d.decision_id),
        node.traces.map((d) => d.decision_id),
      ]),
    ).toEqual([
      ["1", "Sito", 2, [], []],
      ["1.1", "Menu", 2, ["D1"], []],
      ["1.1.1", "Prezzi", 1, ["D2"], []],
      ["1.1.1.1", "Sconti", 0, [], ["D3"]],
      [null, "3. Consegna", 0, [], []],
      ["2", "Fuori ambito", 0, [], []],
    ]);
    // Open in the whole analysis, placed or not; rejected, resolved and irrelevant ones are not.
    expect(openTotal).toBe(3);
  });

  it("opens the first two tiers and the branch of the current block", () => {
    const { headings, blocks } = outline();
    const titleOf = (start: number) => flat(headings).find((node) => node.blockStart === start)?.title;
    const openTitles = (current: number | null) => [...initiallyOpenHeadings(headings, current)].map(titleOf);
    expect(openTitles(null)).toEqual(["Sito", "Menu", "3. Consegna", "Fuori ambito"]);
    const discounts = blocks.find((block) => block.text === "Sconti il martedì.")!.start;
    expect(openTitles(discounts)).toEqual(["Sito", "Menu", "3. Consegna", "Fuori ambito", "Prezzi", "Sconti"]);
    expect(outlineBranch(headings, 0).map((node) => node.title)).toEqual(["Sito"]);
  });
});
