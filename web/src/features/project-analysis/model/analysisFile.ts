// The analysis as a project document file, and the import of a file an
// agent or the user wrote back into the analysis: identity and sources stay
// the application's, and the decision history can only move forward.
import { z } from "zod";
import {
  canonicalJson,
  parseProjectDocument,
  sameCanonical,
  serializeProjectDocument,
  type DocumentHeader,
  type SourceManifest,
} from "@/features/project-documents";
import { translate } from "@/platform/i18n/translator";
import {
  analysisShape,
  analysisStatusOf,
  parseAnalysisDocument,
  sectionsFromSources,
  type AnalysisDecision,
  type AnalysisDocument,
} from "./analysisDocument";

const KEY = /^[a-zA-Z0-9_-]{1,64}$/;

export const sourceReviewSchema = z.array(
  z.strictObject({
    sourceId: z.string().regex(KEY),
    outcome: z.enum(["analyzed", "context", "excluded"]),
    rationale: z.string().trim().min(1),
  }),
);
export type SourceReview = z.infer<typeof sourceReviewSchema>;

const fileSectionsSchema = z.array(
  z.strictObject({ id: z.string().regex(KEY), sourceId: z.string().regex(KEY), title: z.string() }),
);

/** The JSON schema of the analysis file an agent writes: no source texts, sections by id, and the source review. */
export function analysisAgentJsonSchema(): unknown {
  return z.toJSONSchema(
    analysisShape
      .omit({ sources: true, sections: true })
      .extend({ sections: fileSectionsSchema, sourceReview: sourceReviewSchema }),
    { unrepresentable: "any", io: "input" },
  );
}

const fail = (name: string, params?: Record<string, string>): never => {
  throw new Error(translate(`analysisModel.${name}`, params));
};

/** The file's structure: the analysis without its sources, sections without their texts, and the source review. */
export function serializeAnalysisDocument(
  analysis: AnalysisDocument,
  header: DocumentHeader,
  sourceReview: SourceReview,
): string {
  const { sources: _sources, sections, ...rest } = analysis;
  return serializeProjectDocument(header, {
    ...rest,
    sections: sections.map(({ id, sourceId, title }) => ({ id, sourceId, title })),
    sourceReview,
  });
}

const NARRATIVE_KEYS = [
  "requirements",
  "nonFunctionalRequirements",
  "domainRules",
  "mainFlows",
  "assumptions",
  "outOfScope",
  "risks",
  "functionalDocuments",
  "architectureDocuments",
] as const;

const narrativeOf = (analysis: AnalysisDocument) => canonicalJson(NARRATIVE_KEYS.map((k) => analysis[k] ?? []));

function checkStrictEvidence(analysis: AnalysisDocument, manifest: SourceManifest | undefined): void {
  const sections = new Map(analysis.sections.map((section) => [section.id, section]));
  const hashOf = new Map(manifest?.sources.map((source) => [source.id, source.hash]) ?? []);
  for (const requirement of analysis.requirements) {
    if (requirement.sectionId === undefined) continue;
    const section = sections.get(requirement.sectionId);
    const primary = requirement.evidence?.some(
      (item) => item.sourceId === section?.sourceId && item.quote === requirement.sourceQuote,
    );
    if (requirement.sourceQuote === undefined || !primary) fail("primaryEvidence", { id: requirement.id });
    if (manifest && requirement.evidence?.some((item) => hashOf.get(item.sourceId) !== item.sourceHash))
      fail("evidenceHash", { id: requirement.id });
  }
}

function keepsRequirements(before: AnalysisDocument, after: AnalysisDocument): boolean {
  return before.requirements.every((old) => {
    const kept = after.requirements.find((item) => item.id === old.id);
    const criteria = new Set(kept?.acceptanceCriteria.map((criterion) => criterion.id));
    return (
      kept !== undefined &&
      kept.sectionId === old.sectionId &&
      old.acceptanceCriteria.every((criterion) => criteria.has(criterion.id))
    );
  });
}

/** The file's decisions with the old history put back; throws when the file rewrote it. */
function mergedDecisions(before: AnalysisDocument, file: AnalysisDecision[], changed: boolean): AnalysisDecision[] {
  const merged = [...file];
  for (const old of before.decisions) {
    const at = merged.findIndex((item) => item.decision_id === old.decision_id);
    if (at < 0) {
      if (old.status === "answered" && changed) merged.push({ ...old, status: "resolved" });
      else fail("keepHistory");
      continue;
    }
    const next = merged[at];
    if (old.response === null && next.response !== null) fail("keepHistory");
    if (old.status === "rejected" && next.status !== "rejected") fail("keepRejected");
    const newlyResolved = next.status === "resolved" && old.status !== "resolved";
    if (newlyResolved && !(old.status === "answered" && changed)) fail("incorporateFirst");
    if (old.status === "answered" && next.status === "resolved" && !changed) fail("incorporateFirst");
    merged[at] = {
      ...next,
      response: old.response ?? next.response,
      title: old.title,
      description: old.description,
      question: old.question,
      rationale: old.rationale,
      scope: old.scope,
    };
  }
  return merged;
}

/**
 * A published analysis file read back into the analysis it came from. The
 * header must be the expected one; sources and sections stay the
 * application's; in strict mode every source is reviewed, requirement
 * evidence carries its primary quote (and, with a manifest, the source's
 * hash) and the status is recomputed.
 */
export function parsePublishedAnalysis(
  markdown: string,
  analysis: AnalysisDocument,
  expectedHeader: DocumentHeader,
  strict: boolean,
  manifest?: SourceManifest,
): AnalysisDocument {
  const { header, document } = parseProjectDocument(markdown);
  if (!sameCanonical(header, expectedHeader) || header.kind !== "analysis" || header.documentId !== analysis.id)
    fail("identityMismatch");
  const review = sourceReviewSchema.safeParse(document.sourceReview);
  const fileSections = fileSectionsSchema.safeParse(document.sections);
  if (!review.success || !fileSections.success) fail("fileStructure");
  const sourceIds = new Set(analysis.sources.map((source) => source.id));
  const reviewed = review.data!.map((item) => item.sourceId);
  if (new Set(reviewed).size !== reviewed.length || reviewed.some((id) => !sourceIds.has(id))) fail("reviewReferences");
  if (strict && reviewed.length !== sourceIds.size) fail("reviewIncomplete");
  const sections = analysis.sections.length ? analysis.sections : sectionsFromSources(analysis.sources);
  const sameSections =
    fileSections.data!.length === sections.length &&
    fileSections.data!.every(
      (item, index) => item.id === sections[index].id && item.sourceId === sections[index].sourceId,
    );
  if (!sameSections) fail("keepSections");
  const { sourceReview: _review, sections: _sections, ...fields } = document as Record<string, unknown>;
  const filled = (value: unknown, old: unknown) => (Array.isArray(value) && value.length ? value : old);
  const draft = parseAnalysisDocument({
    ...fields,
    id: analysis.id,
    revision: analysis.revision,
    sources: analysis.sources,
    sections,
    status: "analyzing",
    functionalDocuments: filled(fields.functionalDocuments, analysis.functionalDocuments),
    architectureDocuments: filled(fields.architectureDocuments, analysis.architectureDocuments ?? []),
    architecturePassages: fields.architecturePassages ?? analysis.architecturePassages,
    architectureStatus: fields.architectureStatus ?? analysis.architectureStatus,
    architecturePlacement: fields.architecturePlacement ?? analysis.architecturePlacement,
    architectureContinuePlan: fields.architectureContinuePlan ?? analysis.architectureContinuePlan,
  });
  if (strict) checkStrictEvidence(draft, manifest);
  if (!keepsRequirements(analysis, draft)) fail("keepRequirements");
  const changed = narrativeOf(analysis) !== narrativeOf(draft);
  const imported = { ...draft, decisions: mergedDecisions(analysis, draft.decisions, changed) };
  const status = strict ? analysisStatusOf(imported, fields.status === "completed") : imported.status;
  return parseAnalysisDocument({ ...imported, status });
}
