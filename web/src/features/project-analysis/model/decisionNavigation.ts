// Which decision the page shows for the address's "decision" parameter:
// "next" is the next open decision to answer; a named one stays chosen
// until a reload finds it no longer open, and then the next open decision
// after it in the document takes its place (wrapping around). Null means
// nothing is left to show and the parameter goes.
import { isDecisionOpen, nextOpenDecision, type AnalysisDecision, type AnalysisDocument } from "./analysisDocument";
import { decisionBlockStart } from "./decisionTraces";
import { decisionsToAnswer, displayedText } from "./analysisWorkflow";
import { markdownBlocks } from "./markdownBlocks";
import { requirementPlace, type RequirementPlace } from "./requirementPlace";

export const NEXT_DECISION = "next";

const isOpenIn = (analysis: AnalysisDocument | null, id: string) =>
  analysis?.decisions.some((decision) => decision.decision_id === id && isDecisionOpen(decision)) ?? false;

/** The open decision after the one that was at `index` of the earlier list, wrapping around. */
function openAfter(analysis: AnalysisDocument, before: readonly AnalysisDecision[], index: number): string | null {
  const open = new Set(decisionsToAnswer(analysis).map((decision) => decision.decision_id));
  const order = [...before.slice(index + 1), ...before.slice(0, index)].map((decision) => decision.decision_id);
  const known = order.find((id) => open.has(id));
  // Decisions the reload brought in come after the known ones.
  return known ?? decisionsToAnswer(analysis)[0]?.decision_id ?? null;
}

/** The decision to show for `requested`, given the analysis the page showed before this one. */
export function navigatedDecision(
  analysis: AnalysisDocument,
  requested: string,
  previous: AnalysisDocument | null,
): string | null {
  if (requested === NEXT_DECISION) return nextOpenDecision(analysis)?.decision_id ?? null;
  if (!isOpenIn(previous, requested) || isOpenIn(analysis, requested)) return requested;
  const before = previous!.decisions;
  return openAfter(
    analysis,
    before,
    before.findIndex((decision) => decision.decision_id === requested),
  );
}

/** Where a decision stands in the text: the block holding its quote, else the place of its first requirement. */
export function decisionPlace(analysis: AnalysisDocument, decisionId: string): RequirementPlace | null {
  const decision = analysis.decisions.find((item) => item.decision_id === decisionId);
  if (!decision) return null;
  for (const source of analysis.sources) {
    const text = displayedText(analysis, source.id);
    const blockStart = decisionBlockStart(decision, text, markdownBlocks(text));
    if (blockStart !== null) return { sourceId: source.id, blockStart };
  }
  const requirement = decision.related_requirement_ids.map((id) => requirementPlace(analysis, id)).find(Boolean);
  return requirement ?? null;
}
