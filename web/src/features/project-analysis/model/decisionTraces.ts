// Where the decisions stand in the text the user reads: at the block holding
// the end of the decision's quote (its narrative quote first, else the source
// one), so each answer shows beside the passage it settled.
import type { AnalysisDecision, AnalysisDocument } from "./analysisDocument";
import type { MarkdownBlock } from "./markdownBlocks";

const INCORPORATED = "incorporata nei requisiti";

/** The start of the block the decision belongs to in the text; null when its quotes are not there. */
export function decisionBlockStart(
  decision: AnalysisDecision,
  text: string,
  blocks: readonly MarkdownBlock[],
): number | null {
  const quote = [decision.narrativeQuote, decision.sourceQuote].find((item) => item && text.includes(item));
  if (!quote) return null;
  const end = text.indexOf(quote) + quote.length;
  return blocks.find((item) => item.start < end && end <= item.end)?.start ?? null;
}

/** The resolved decisions with an answer, by the start of the block they belong to. */
export function decisionTraces(
  analysis: AnalysisDocument,
  text: string,
  blocks: readonly MarkdownBlock[],
): Map<number, AnalysisDecision[]> {
  const traces = new Map<number, AnalysisDecision[]>();
  for (const decision of analysis.decisions) {
    if (decision.status !== "resolved" || !decision.response) continue;
    const start = decisionBlockStart(decision, text, blocks);
    if (start === null) continue;
    traces.set(start, [...(traces.get(start) ?? []), decision]);
  }
  return traces;
}

/** Why the decision was asked: its rationale, or its description once the rationale only says it was incorporated. */
export function decisionReason(decision: AnalysisDecision): string {
  return decision.rationale.includes(INCORPORATED) ? decision.description : decision.rationale;
}
