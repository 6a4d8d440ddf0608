// The analysis document: its sources and the sections taken from them, the
// requirements with their acceptance criteria, the further chapters, the
// decisions put to the user and the optional architecture track; its
// validation (every failure listed at once), its status rules and the
// decision predicates the views share.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

const KEY = /^[a-zA-Z0-9_-]{1,64}$/;
const HEX_HASH = /^[0-9a-f]{64}$/;

const key = z.string().regex(KEY);
const shortText = z.string().trim().min(1).max(2000);
const quote = z.string().min(1).max(2000);
const narrative = z.string().trim().min(1).max(2000);
const longText = z.string().min(1).max(500_000);

export const ANALYSIS_STATUSES = [
  "draft",
  "analyzing",
  "awaiting_decisions",
  "ready_for_planning",
  "completed",
] as const;
export type AnalysisStatus = (typeof ANALYSIS_STATUSES)[number];

export const DECISION_STATUSES = ["pending", "answered", "resolved", "rejected", "requires_clarification"] as const;
export const DECISION_PRIORITIES = ["low", "medium", "high", "critical"] as const;
export const REVIEW_VERDICTS = [
  "confirmed",
  "already_specified",
  "delegated_work",
  "out_of_scope",
  "duplicate",
  "fragment_boundary",
] as const;

const evidenceSchema = z.strictObject({
  sourceId: key,
  sourceHash: z.string().regex(HEX_HASH),
  startLine: z.number().int().positive(),
  endLine: z.number().int().positive(),
  quote,
});

const sourceSchema = z.object({
  id: key,
  filename: z.string().min(1).max(255),
  text: longText,
  resourceId: z.uuid().optional(),
});

const sourceDocumentSchema = z.object({ sourceId: key, text: longText });

const passageSchema = z.strictObject({
  id: key,
  title: shortText,
  sourceId: key,
  startLine: z.number().int().positive(),
  endLine: z.number().int().positive(),
  quote,
  status: z.enum(["proposed", "included", "parked", "waived"]),
});

const criterionSchema = z.object({ id: key, text: z.string().trim().min(1) });

const requirementSchema = z.object({
  id: key,
  sectionId: key.optional(),
  text: narrative,
  sourceQuote: quote.optional(),
  evidence: z.array(evidenceSchema).min(1).optional(),
  acceptanceCriteria: z.array(criterionSchema).default([]),
});

const nonFunctionalSchema = z.object({
  id: key,
  text: narrative,
  evidence: z.array(evidenceSchema).min(1).optional(),
  acceptanceCriteria: z.array(criterionSchema).default([]),
});

const chapterItemSchema = z.object({
  id: key,
  text: narrative,
  evidence: z.array(evidenceSchema).min(1).optional(),
});

const reviewSchema = z.strictObject({
  verdict: z.enum(REVIEW_VERDICTS),
  rationale: shortText,
  evidence: z
    .array(z.strictObject({ sourceId: key, quote }))
    .min(1)
    .max(12),
  duplicateOf: key.nullable(),
  reviewedRevision: z.number().int().min(1),
  originalBlocking: z.boolean(),
});

export const decisionSchema = z.object({
  decision_id: key,
  analysis_id: z.uuid(),
  title: shortText,
  description: shortText,
  scope: z.enum(["functional", "architecture"]).optional(),
  decision_type: z.enum([
    "missing_information",
    "ambiguity",
    "contradiction",
    "incomplete_requirement",
    "business_rule",
    "constraint",
    "acceptance_criteria",
    "edge_case",
  ]),
  related_section_ids: z.array(key),
  related_requirement_ids: z.array(key),
  related_acceptance_criteria_ids: z.array(key),
  question: shortText,
  suggested_options: z.array(shortText),
  blocking: z.boolean(),
  priority: z.enum(DECISION_PRIORITIES),
  status: z.enum(DECISION_STATUSES),
  rationale: shortText,
  response: z.string().max(10_000).nullable(),
  recommended_option: shortText.optional(),
  sourceQuote: quote.optional(),
  narrativeQuote: quote.optional(),
  review: reviewSchema.optional(),
});

export const sectionSchema = z.object({
  id: key,
  sourceId: key,
  title: shortText,
  text: z.string().trim().min(1).max(500_000),
});

const CHAPTER_KEYS = ["domainRules", "mainFlows", "assumptions", "outOfScope", "risks"] as const;

export const analysisShape = z.object({
  id: z.uuid(),
  revision: z.number().int().min(1),
  status: z.enum(ANALYSIS_STATUSES),
  sources: z.array(sourceSchema).min(1),
  functionalDocuments: z.array(sourceDocumentSchema).default([]),
  architecturePassages: z.array(passageSchema).optional(),
  architectureDocuments: z.array(sourceDocumentSchema).optional(),
  architectureStatus: z.enum(["none", "proposed", "pending", "grilling", "complete", "waived"]).optional(),
  architecturePlacement: z.enum(["inline", "separate"]).optional(),
  architectureContinuePlan: z.boolean().optional(),
  sections: z.array(sectionSchema),
  requirements: z.array(requirementSchema),
  nonFunctionalRequirements: z.array(nonFunctionalSchema).default([]),
  domainRules: z.array(chapterItemSchema).default([]),
  mainFlows: z.array(chapterItemSchema).default([]),
  assumptions: z.array(chapterItemSchema).default([]),
  outOfScope: z.array(chapterItemSchema).default([]),
  risks: z.array(chapterItemSchema).default([]),
  decisions: z.array(decisionSchema),
});

export type AnalysisDocument = z.infer<typeof analysisShape>;
export type AnalysisDecision = z.infer<typeof decisionSchema>;
export type AnalysisRequirement = AnalysisDocument["requirements"][number];
export type AnalysisSource = AnalysisDocument["sources"][number];
export type AnalysisSection = AnalysisDocument["sections"][number];
type Evidence = z.infer<typeof evidenceSchema>;

const message = (name: string, params?: Record<string, string>) => translate(`analysisModel.${name}`, params);

// Rules across fields ------------------------------------------------------------

const linesOf = (text: string) => text.split("\n");

/** Lines start..end (1-based, inclusive) of the text contain the quote. */
function linesHold(text: string, startLine: number, endLine: number, quoted: string): boolean {
  const lines = linesOf(text);
  if (startLine > endLine || endLine > lines.length) return false;
  return lines
    .slice(startLine - 1, endLine)
    .join("\n")
    .includes(quoted);
}

const isClosedStatus = (status: AnalysisStatus) => status === "ready_for_planning" || status === "completed";

function allIds(analysis: AnalysisDocument): string[] {
  const criteria = [...analysis.requirements, ...analysis.nonFunctionalRequirements].flatMap((item) =>
    item.acceptanceCriteria.map((criterion) => criterion.id),
  );
  return [
    ...analysis.sources.map((source) => source.id),
    ...analysis.sections.map((section) => section.id),
    ...analysis.requirements.map((item) => item.id),
    ...analysis.nonFunctionalRequirements.map((item) => item.id),
    ...criteria,
    ...CHAPTER_KEYS.flatMap((chapter) => analysis[chapter].map((item) => item.id)),
    ...analysis.decisions.map((decision) => decision.decision_id),
    ...(analysis.architecturePassages ?? []).map((passage) => passage.id),
  ];
}

const hasDuplicates = (values: readonly string[]) => new Set(values).size !== values.length;

function documentProblems(analysis: AnalysisDocument, add: (text: string) => void): void {
  const sourceIds = new Set(analysis.sources.map((source) => source.id));
  const check = (documents: readonly { sourceId: string }[], duplicate: string) => {
    if (hasDuplicates(documents.map((item) => item.sourceId))) add(message(duplicate));
    for (const item of documents) {
      if (!sourceIds.has(item.sourceId)) add(message("documentWithoutSource", { sourceId: item.sourceId }));
    }
  };
  check(analysis.functionalDocuments, "duplicateFunctionalDocuments");
  check(analysis.architectureDocuments ?? [], "duplicateArchitectureDocuments");
}

function evidenceProblems(analysis: AnalysisDocument, add: (text: string) => void): void {
  const textOf = new Map(analysis.sources.map((source) => [source.id, source.text]));
  const holds = (item: { sourceId: string; startLine: number; endLine: number; quote: string }) => {
    const text = textOf.get(item.sourceId);
    return text !== undefined && linesHold(text, item.startLine, item.endLine, item.quote);
  };
  for (const passage of analysis.architecturePassages ?? []) {
    if (!holds(passage)) add(message("passageInvalid", { id: passage.id }));
  }
  for (const section of analysis.sections) {
    if (!(textOf.get(section.sourceId) ?? "").includes(section.text)) add(message("sectionSource", { id: section.id }));
  }
  const withEvidence: { id: string; evidence?: Evidence[] }[] = [
    ...analysis.requirements,
    ...analysis.nonFunctionalRequirements,
    ...CHAPTER_KEYS.flatMap((chapter) => analysis[chapter]),
  ];
  for (const item of withEvidence) {
    if ((item.evidence ?? []).some((evidence) => !holds(evidence))) add(message("evidenceInvalid", { id: item.id }));
  }
}

function requirementProblems(analysis: AnalysisDocument, add: (text: string) => void): void {
  const sections = new Map(analysis.sections.map((section) => [section.id, section]));
  for (const requirement of analysis.requirements) {
    const section = requirement.sectionId === undefined ? undefined : sections.get(requirement.sectionId);
    if (requirement.sectionId !== undefined && !section) add(message("requirementSection", { id: requirement.id }));
    if (requirement.sourceQuote === undefined) continue;
    const quoted = requirement.sourceQuote;
    const found = section
      ? section.text.includes(quoted)
      : requirement.sectionId === undefined && analysis.sources.some((source) => source.text.includes(quoted));
    if (!found && (section || requirement.sectionId === undefined)) {
      add(message("requirementQuote", { id: requirement.id }));
    }
  }
}

function decisionProblems(analysis: AnalysisDocument, add: (text: string) => void): void {
  const byId = new Map(analysis.decisions.map((decision) => [decision.decision_id, decision]));
  const sectionIds = new Set(analysis.sections.map((section) => section.id));
  const requirementIds = new Set([...analysis.requirements, ...analysis.nonFunctionalRequirements].map((r) => r.id));
  const criterionIds = new Set(
    [...analysis.requirements, ...analysis.nonFunctionalRequirements].flatMap((r) =>
      r.acceptanceCriteria.map((criterion) => criterion.id),
    ),
  );
  const sourceText = new Map(analysis.sources.map((source) => [source.id, source.text]));
  const narratives = [...analysis.functionalDocuments, ...(analysis.architectureDocuments ?? [])].map((d) => d.text);
  for (const decision of analysis.decisions) {
    const id = decision.decision_id;
    const { review } = decision;
    if (decision.recommended_option !== undefined && !decision.suggested_options.includes(decision.recommended_option))
      add(message("recommendedOption", { id }));
    if (review) {
      if (review.reviewedRevision > analysis.revision) add(message("reviewAfterAnalysis"));
      if (decision.blocking && review.verdict !== "confirmed") add(message("irrelevantBlocking"));
      const target = review.duplicateOf === null ? undefined : byId.get(review.duplicateOf);
      const duplicateSound =
        review.verdict === "duplicate"
          ? review.duplicateOf !== null &&
            review.duplicateOf !== id &&
            !!target &&
            target.review?.verdict !== "duplicate"
          : review.duplicateOf === null;
      if (!duplicateSound) add(message("duplicateReference"));
      if (review.evidence.some((item) => !(sourceText.get(item.sourceId) ?? "").includes(item.quote)))
        add(message("reviewQuote"));
    }
    if (decision.sourceQuote !== undefined && !analysis.sources.some((s) => s.text.includes(decision.sourceQuote!)))
      add(message("decisionSourceQuote", { id }));
    if (decision.narrativeQuote !== undefined && !narratives.some((text) => text.includes(decision.narrativeQuote!)))
      add(message("decisionNarrativeQuote", { id }));
    const referencesSound =
      decision.analysis_id === analysis.id &&
      decision.related_section_ids.every((ref) => sectionIds.has(ref)) &&
      decision.related_requirement_ids.every((ref) => requirementIds.has(ref)) &&
      decision.related_acceptance_criteria_ids.every((ref) => criterionIds.has(ref));
    if (!referencesSound) add(message("decisionReferences", { id }));
    const needsResponse =
      decision.status === "answered" || decision.status === "resolved" || decision.status === "rejected";
    if (needsResponse && !decision.response?.trim()) add(message("responseMissing", { id }));
  }
}

/** Every rule the analysis breaks, as messages; empty when it is sound. */
export function analysisProblems(analysis: AnalysisDocument): string[] {
  const problems: string[] = [];
  const add = (text: string) => {
    if (!problems.includes(text)) problems.push(text);
  };
  if (isClosedStatus(analysis.status)) {
    if (!analysis.sections.length || !analysis.requirements.length) add(message("closedNeedsContent"));
    else if (analysis.requirements.some((r) => !r.acceptanceCriteria.length)) add(message("requirementCriteria"));
  }
  if (hasDuplicates(allIds(analysis))) add(message("duplicateIds"));
  documentProblems(analysis, add);
  evidenceProblems(analysis, add);
  requirementProblems(analysis, add);
  decisionProblems(analysis, add);
  if (isClosedStatus(analysis.status) && analysis.decisions.some(isOpenFunctionalDecision))
    add(message("openDecisions"));
  return problems;
}

/** The analysis schema: the structure, then every rule across fields. */
export const analysisDocumentSchema = analysisShape.superRefine((analysis, context) => {
  for (const problem of analysisProblems(analysis)) context.addIssue({ code: "custom", message: problem });
});

/** A refused analysis: its messages, joined by newlines. */
export class AnalysisInvalidError extends Error {
  constructor(readonly problems: readonly string[]) {
    super(problems.join("\n"));
    this.name = "AnalysisInvalidError";
  }
}

function structureProblems(error: z.ZodError): string[] {
  return [
    ...new Set(
      error.issues.map((issue) =>
        issue.code === "custom" ? issue.message : message("fieldInvalid", { path: issue.path.join(".") || "document" }),
      ),
    ),
  ];
}

/** The analysis, checked in full and with the architecture fields filled; throws AnalysisInvalidError. */
export function parseAnalysisDocument(value: unknown): AnalysisDocument {
  const parsed = analysisDocumentSchema.safeParse(value);
  if (!parsed.success) throw new AnalysisInvalidError(structureProblems(parsed.error));
  return normalizeAnalysisDocument(parsed.data);
}

/** The architecture fields an older analysis lacks, filled in. */
export function normalizeAnalysisDocument(analysis: AnalysisDocument): AnalysisDocument {
  return {
    ...analysis,
    architecturePassages: analysis.architecturePassages ?? [],
    architectureDocuments: analysis.architectureDocuments ?? [],
    architectureStatus: analysis.architectureStatus ?? "none",
    architectureContinuePlan: analysis.architectureContinuePlan ?? false,
  };
}

/** One section per source: its whole text under the file's name. */
export function sectionsFromSources(sources: readonly AnalysisSource[]): AnalysisSection[] {
  return sources.map((source) => ({
    id: `section_${source.id}`,
    sourceId: source.id,
    title: source.filename.slice(0, 2000),
    text: source.text.trim(),
  }));
}

// Decisions and status -------------------------------------------------------------

export const isDecisionRelevant = (decision: AnalysisDecision) =>
  !decision.review || decision.review.verdict === "confirmed";
export const decisionScope = (decision: AnalysisDecision) =>
  decision.scope === "architecture" ? "architecture" : "functional";
export const isDecisionOpen = (decision: AnalysisDecision) =>
  isDecisionRelevant(decision) && decision.status !== "resolved" && decision.status !== "rejected";
export const isOpenFunctionalDecision = (decision: AnalysisDecision) =>
  isDecisionOpen(decision) && decisionScope(decision) === "functional";
export const isOpenArchitectureDecision = (decision: AnalysisDecision) =>
  isDecisionOpen(decision) && decisionScope(decision) === "architecture";

export function isArchitecturePending(analysis: Pick<AnalysisDocument, "architectureStatus">): boolean {
  const status = analysis.architectureStatus;
  return status === "proposed" || status === "pending" || status === "grilling";
}

export function hasPendingArchitecture(analysis: AnalysisDocument): boolean {
  return isArchitecturePending(analysis) || analysis.decisions.some(isOpenArchitectureDecision);
}

/** The status the content calls for; "completed" only when asked. */
export function analysisStatusOf(analysis: AnalysisDocument, completed = false): AnalysisStatus {
  if (analysis.decisions.some(isOpenFunctionalDecision)) return "awaiting_decisions";
  if (!analysis.requirements.length || analysis.requirements.some((r) => !r.acceptanceCriteria.length)) return "draft";
  return completed ? "completed" : "ready_for_planning";
}

const PRIORITY_ORDER = ["critical", "high", "medium", "low"] as const;

/** The open functional decision to answer next: blocking ones first, then by priority. */
export function nextOpenDecision(analysis: AnalysisDocument): AnalysisDecision | null {
  const open = analysis.decisions.filter(isOpenFunctionalDecision);
  const rank = (decision: AnalysisDecision) => (decision.blocking ? 0 : 10) + PRIORITY_ORDER.indexOf(decision.priority);
  return open.reduce<AnalysisDecision | null>((best, d) => (best === null || rank(d) < rank(best) ? d : best), null);
}
