// The plan as a project document file: read back strictly against the
// analysis revision it was made from, with that analysis put in place of
// whatever the file embeds, so a plan can never quietly change its analysis.
import {
  parseProjectDocument,
  sameCanonical,
  serializeProjectDocument,
  type DocumentHeader,
} from "@/features/project-documents";
import { translate } from "@/platform/i18n/translator";
import { planIssueMessages, planStructureSchema, strictPlanSchema, type PlanDocumentJson } from "./planValidation";

const fail = (key: string): never => {
  throw new Error(translate(`projectPlan.${key}`));
};

/** The plan of a published (or delivered) file, checked strictly unless `strict` is false. */
export function parsePublishedPlan(
  markdown: string,
  analysis: Record<string, unknown> & { id: string },
  expectedHeader: DocumentHeader,
  strict = true,
): PlanDocumentJson {
  const { header, document } = parseProjectDocument(markdown);
  if (!sameCanonical(header, expectedHeader) || header.kind !== "plan" || header.analysis?.id !== analysis.id) {
    fail("planAnalysisMismatch");
  }
  const parsed = (strict ? strictPlanSchema : planStructureSchema).safeParse({ ...document, analysis });
  if (!parsed.success) throw new Error(planIssueMessages(parsed).join("\n"));
  if (parsed.data.id !== header.documentId) fail("planIdentityChanged");
  return parsed.data;
}

/** The plan as a project document file, without the analysis it embeds (the header names that analysis). */
export function serializePlanDocument(plan: PlanDocumentJson, header: DocumentHeader): string {
  const { analysis: _analysis, ...document } = plan;
  return serializeProjectDocument(header, document);
}
