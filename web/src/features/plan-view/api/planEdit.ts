// A person's edit of the plan, published as the plan's next version: the
// edited plan is written into the project's plan file (unless that file
// holds local work of its own, which is never overwritten), read back from
// the file, published as the next revision and saved as version v + 1 in
// the same step, over the published revision and the version the edit
// started from.
import { documentWorkspace } from "@/features/document-runs";
import { prepareDocumentSources, type AnalysisSource } from "@/features/project-analysis";
import {
  documentFilePath,
  loadDocumentDraft,
  loadDocumentRevisions,
  parseProjectDocument,
  publishProjectDocument,
  sameCanonical,
  type DocumentHeader,
} from "@/features/project-documents";
import {
  emitProjectPlanChanged,
  serializePlanDocument,
  strictPlanSchema,
  planIssueMessages,
  type PlanDocumentJson,
  type ProjectPlan,
} from "@/features/project-plan";
import { translate } from "@/platform/i18n/translator";

const fail = (key: string): never => {
  throw new Error(translate(`planView.${key}`));
};

type Captured = { path: string; markdown: string; hash: string };

export interface EditedPlanInput {
  accountId: string;
  projectId: string;
  /** The project's folder on this computer. */
  folder: string;
  plan: PlanDocumentJson;
  plannerId: string | null;
  note: string;
  expectedPublishedRevision: number | null | undefined;
  expectedVersion: number;
}

/** The newest published plan and analysis revisions the edit must start from. */
async function publishedBase(input: EditedPlanInput) {
  const [published, analysis] = await Promise.all([
    loadDocumentRevisions(input.projectId, "plan"),
    loadDocumentRevisions(input.projectId, "analysis"),
  ]);
  if (!published || !analysis || published.document_id !== input.plan.id) return fail("publishedPlanMissing");
  if (input.expectedPublishedRevision == null || input.expectedPublishedRevision !== published.revision) {
    return fail("planChanged");
  }
  if (!sameCanonical(input.plan.analysis, { ...analysis.projection, id: analysis.document_id })) {
    return fail("analysisChanged");
  }
  return { published, analysis };
}

/** Publishes the edited plan; its answer is the saved plan version. */
export async function publishEditedPlan(input: EditedPlanInput): Promise<unknown> {
  const { projectId, plan } = input;
  const { published, analysis } = await publishedBase(input);
  const header: DocumentHeader = {
    ...parseProjectDocument(published.markdown).header,
    baseRevision: published.revision,
    analysis: { id: analysis.document_id, revision: analysis.revision, hash: analysis.content_hash },
  };
  const markdown = serializePlanDocument(plan, header);
  const analysisSources = (plan.analysis as { sources?: AnalysisSource[] }).sources ?? [];
  const sources = await prepareDocumentSources(projectId, analysisSources, "plan");
  const draft = await loadDocumentDraft(projectId, "plan").catch(() => null);
  const referenceHash =
    draft && draft.document_id === plan.id && draft.base_revision === published.revision
      ? draft.snapshot.hash
      : published.content_hash;
  const opened = await documentWorkspace<{ markdown: string; token: string }>({
    action: "prepare",
    cwd: input.folder,
    documentPath: documentFilePath("plan"),
    seed: markdown,
    publishedHash: referenceHash,
    manifest: sources.manifest,
    files: sources.files,
  });
  try {
    if (opened.markdown !== markdown) fail("localDraftDiffers");
    const captured = await documentWorkspace<Captured>({ action: "capture", token: opened.token });
    return await publishProjectDocument({
      accountId: input.accountId,
      projectId,
      kind: "plan",
      document: plan,
      snapshot: captured,
      manifest: sources.manifest,
      executionId: null,
      expectedRevision: published.revision,
      plannerId: input.plannerId,
      note: input.note,
      planVersion: { expectedVersion: input.expectedVersion },
    });
  } finally {
    await documentWorkspace({ action: "release", token: opened.token }).catch(() => undefined);
  }
}

/** The edited document of a plan, checked strictly, published as the plan's next version. */
export async function publishEditedPlanVersion(
  base: ProjectPlan,
  document: PlanDocumentJson,
  note: string,
  context: { accountId: string; folder: string },
): Promise<unknown> {
  const checked = strictPlanSchema.safeParse(document);
  if (!checked.success) throw new Error(planIssueMessages(checked).join("\n"));
  const saved = await publishEditedPlan({
    accountId: context.accountId,
    projectId: base.project_id,
    folder: context.folder,
    plan: checked.data,
    plannerId: base.planner_agent_id ?? null,
    note,
    expectedPublishedRevision: base.publishedRevision,
    expectedVersion: base.version,
  });
  emitProjectPlanChanged(base.project_id);
  return saved;
}
