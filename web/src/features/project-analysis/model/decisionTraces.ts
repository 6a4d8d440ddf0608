// Where the answered decisions stand in the text the user reads: at the
// block holding the end of the decision's quote (its narrative quote first,
// else the source one), so each answer shows beside the passage it settled.
import type { AnalysisDecision, AnalysisDocument } from "./analysisDocument";
import type { MarkdownBlock } from "./markdownBlocks";

const INCORPORATED = "incorporata nei requisiti";

/** The resolved decisions with an answer, by the start of the block they belong to. */
export function decisionTraces(
  analysis: AnalysisDocument,
  text: string,
  blocks: readonly MarkdownBlock[],
): Map<number, AnalysisDecision[]> {
  const traces = new Map<number, AnalysisDecision[]>();
  for (const decision of analysis.decisions) {
    if (decision.status !== "resolved" || !decision.response) continue;
    const quote = [decision.narrativeQuote, decision.sourceQuote].find((item) => item && text.includes(item));
    if (!quote) continue;
    const end = text.indexOf(quote) + quote.length;
    const block = blocks.find((item) => item.start < end && end <= item.end);
    if (!block) continue;
    traces.set(block.start, [...(traces.get(block.start) ?? []), decision]);
  }
  return traces;
}

/** Why the decision was asked: its rationale, or its description once the rationale only says it was incorporated. */
export function decisionReason(decision: AnalysisDecision): string {
  return decision.rationale.includes(INCORPORATED) ? decision.description : decision.rationale;
}
