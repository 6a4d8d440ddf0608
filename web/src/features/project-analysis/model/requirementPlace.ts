// Where a requirement stands in the analysis as the user reads it: the
// source it comes from and the block of that source's displayed text that
// names it ("[R1]"), else the first that holds its quote, else its text.
import type { AnalysisDocument } from "./analysisDocument";
import { displayedText } from "./analysisWorkflow";
import { markdownBlocks } from "./markdownBlocks";

export interface RequirementPlace {
  sourceId: string;
  /** Start offset of the block in the displayed text; null when no block holds it. */
  blockStart: number | null;
}

export function requirementPlace(analysis: AnalysisDocument, requirementId: string): RequirementPlace | null {
  const requirement = [...analysis.requirements, ...analysis.nonFunctionalRequirements].find(
    (item) => item.id === requirementId,
  );
  if (!requirement) return null;
  const sectionId = "sectionId" in requirement ? requirement.sectionId : undefined;
  const sourceId =
    analysis.sections.find((section) => section.id === sectionId)?.sourceId ??
    requirement.evidence?.[0]?.sourceId ??
    analysis.sources[0].id;
  const quotes = [
    "sourceQuote" in requirement ? requirement.sourceQuote : undefined,
    ...(requirement.evidence ?? []).filter((item) => item.sourceId === sourceId).map((item) => item.quote),
  ].filter((text): text is string => Boolean(text));
  const blocks = markdownBlocks(displayedText(analysis, sourceId));
  const holding = (needle: string) => blocks.find((block) => block.text.includes(needle));
  const block = holding(`[${requirement.id}]`) ?? quotes.map(holding).find(Boolean) ?? holding(requirement.text);
  return { sourceId, blockStart: block?.start ?? null };
}
