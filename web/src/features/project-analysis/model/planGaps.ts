// Gaps the planning agent found in the analysis, turned into blocking
// decisions on it: each gap is asked once per criterion and question, tied
// to the requirement (and its section) it names, and the analysis waits
// for the answers before a plan can be made from it.
import type { AnalysisGap } from "@/features/document-runs";
import { translate } from "@/platform/i18n/translator";
import { isDecisionOpen, type AnalysisDecision, type AnalysisDocument } from "./analysisDocument";

type Requirement = AnalysisDocument["requirements"][number] | AnalysisDocument["nonFunctionalRequirements"][number];

const mismatch = (): never => {
  throw new Error(translate("analysisModel.gapCriterionMismatch"));
};

/** The requirement a gap is about, checked against the criterion it names; null when it names neither. */
function gapRequirement(analysis: AnalysisDocument, gap: AnalysisGap): Requirement | null {
  const requirementId = gap.requirementId ?? null;
  const criterionId = gap.criterionId ?? null;
  if (requirementId === null && criterionId === null) return null;
  const all: Requirement[] = [...analysis.requirements, ...analysis.nonFunctionalRequirements];
  const holdsCriterion = (item: Requirement) =>
    item.acceptanceCriteria.some((criterion) => criterion.id === criterionId);
  const found = requirementId === null ? all.find(holdsCriterion) : all.find((item) => item.id === requirementId);
  if (!found || (criterionId !== null && !holdsCriterion(found))) return mismatch();
  return found;
}

const sameAsk = (decision: AnalysisDecision, criterionId: string | null, question: string) =>
  isDecisionOpen(decision) &&
  decision.question.trim() === question &&
  (criterionId === null
    ? decision.related_acceptance_criteria_ids.length === 0
    : decision.related_acceptance_criteria_ids.includes(criterionId));

function gapDecision(analysis: AnalysisDocument, gap: AnalysisGap, requirement: Requirement | null): AnalysisDecision {
  const sectionId = requirement && "sectionId" in requirement ? requirement.sectionId : undefined;
  return {
    decision_id: `plan_gap_${crypto.randomUUID().replaceAll("-", "")}`,
    analysis_id: analysis.id,
    title: gap.title,
    description: gap.description,
    scope: "functional",
    decision_type: "incomplete_requirement",
    related_section_ids: sectionId ? [sectionId] : [],
    related_requirement_ids: requirement ? [requirement.id] : [],
    related_acceptance_criteria_ids: gap.criterionId ? [gap.criterionId] : [],
    question: gap.question,
    suggested_options: [...gap.suggestedOptions],
    blocking: true,
    priority: "high",
    status: "pending",
    rationale: gap.reason,
    response: null,
  };
}

/** The analysis with a blocking decision for every gap not already asked, awaiting the answers. */
export function withPlanGaps(analysis: AnalysisDocument, gaps: readonly AnalysisGap[]): AnalysisDocument {
  const decisions = [...analysis.decisions];
  for (const gap of gaps) {
    const requirement = gapRequirement(analysis, gap);
    const criterionId = gap.criterionId ?? null;
    if (decisions.some((decision) => sameAsk(decision, criterionId, gap.question.trim()))) continue;
    decisions.push(gapDecision(analysis, gap, requirement));
  }
  return { ...analysis, decisions, status: "awaiting_decisions" };
}
