// The analysis a creative table or a plan works from: the published revision
// it names, else the analysis its plan version was made from, else the
// project's current analysis.
import { loadDocumentRevisions } from "@/features/project-documents";
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { loadProjectAnalysisOfProject } from "./analysisStore";

export type AnalysisReference = {
  analysisId: string | null;
  analysisRevision: number | null;
  planVersion: number | null;
};
export type AnalysisText = { filename: string; content: string; revision: number };

const ANALYSIS_FILENAME = "analysis.md";

/** The published Markdown of one analysis at one revision of its model, or null when none was published. */
async function publishedAt(projectId: string, analysisId: string, modelRevision: number): Promise<AnalysisText | null> {
  const published = await loadDocumentRevisions(projectId, "analysis", { documentId: analysisId, modelRevision });
  return published ? { filename: ANALYSIS_FILENAME, content: published.markdown, revision: published.revision } : null;
}

/** The analysis (its id and model revision) the plan version embeds, or null. */
async function analysisOfPlanVersion(projectId: string, version: number) {
  const [row] = rowsOrThrow(
    await backendClient
      .from("project_plans")
      .select("document")
      .eq("project_id", projectId)
      .eq("version", version)
      .limit(1),
  ) as Array<{ document: { analysis?: { id?: unknown; revision?: unknown } } | null }>;
  const analysis = row?.document?.analysis;
  return typeof analysis?.id === "string" && typeof analysis.revision === "number"
    ? { id: analysis.id, revision: analysis.revision }
    : null;
}

export async function loadAnalysisForPlan(projectId: string, at: AnalysisReference): Promise<AnalysisText | null> {
  if (at.analysisId && at.analysisRevision !== null) return publishedAt(projectId, at.analysisId, at.analysisRevision);
  if (at.planVersion !== null) {
    const embedded = await analysisOfPlanVersion(projectId, at.planVersion);
    return embedded ? publishedAt(projectId, embedded.id, embedded.revision) : null;
  }
  const current = await loadProjectAnalysisOfProject(projectId);
  if (!current?.content.trim()) return null;
  return {
    filename: current.filename,
    content: current.content,
    revision: current.publishedRevision ?? current.revision,
  };
}
