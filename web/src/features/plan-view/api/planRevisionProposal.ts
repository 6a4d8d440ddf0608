// A revision of the plan proposed by its planning agent from the analysis
// as now published: the agent rewrites the plan file in the project's
// folder, keeping started tasks and verified phases; what it delivers is
// checked like any edit and handed back to be reviewed before publishing.
import { runDocumentWorkspaceAgent, type JobProgressReport } from "@/features/document-runs";
import { prepareDocumentSources } from "@/features/project-analysis";
import { serializeProjectDocument } from "@/features/project-documents";
import {
  assertPlanRevisionAllowed,
  parsePublishedPlan,
  planAgentJsonSchema,
  type EditablePlan,
  type PlanPhaseRow,
  type ProjectPlan,
} from "@/features/project-plan";
import { translate } from "@/platform/i18n/translator";
import { readyPublishedAnalysis } from "./planGeneration";

const REVISION_INSTRUCTIONS =
  "Rivedi il piano usando soltanto l’analisi pubblicata corrente. Conserva i task lockedKeys, le fasi verified e i rispettivi collegamenti senza modificarli. Aggiungi le correzioni in task futuri con ID distinti. Mantieni calendario e impostazioni confermate, copertura completa e dipendenze acicliche. Scrivi la proposta nel documento: sarà approvata dall’utente prima della pubblicazione.";

export interface RevisionRequest {
  accountId: string;
  folder: string;
  plan: ProjectPlan;
  lockedKeys: Set<string>;
  phases: PlanPhaseRow[];
  progress: JobProgressReport;
  signal: AbortSignal;
}

const fail = (key: string): never => {
  throw new Error(translate(key));
};

export async function proposePlanRevision(request: RevisionRequest): Promise<EditablePlan> {
  const { plan } = request;
  const stored = plan.stored as EditablePlan;
  if (typeof plan.publishedRevision !== "number") fail("planView.reloadPublishedPlan");
  const plannerId = plan.planner_agent_id ?? fail("planView.choosePlanner");
  const { record, published, analysis } = await readyPublishedAnalysis(
    plan.project_id,
    "planView.publishedAnalysisMissing",
  );
  const verifiedPhaseKeys = request.phases.filter((row) => row.status === "verified").map((row) => row.phase_key);
  const sources = await prepareDocumentSources(plan.project_id, record.document.sources, "plan", request.signal);
  const result = await runDocumentWorkspaceAgent({
    accountId: request.accountId,
    projectId: plan.project_id,
    agentId: plannerId,
    kind: "plan",
    documentId: stored.id,
    folder: request.folder,
    sources,
    schema: planAgentJsonSchema(),
    seed: (header) => serializeProjectDocument(header, { ...stored, analysis }),
    importDocument: (markdown, header) => parsePublishedPlan(markdown, analysis, header),
    request: { intent: "revise", lockedKeys: [...request.lockedKeys], verifiedPhaseKeys },
    instructions: REVISION_INSTRUCTIONS,
    progress: request.progress,
    signal: request.signal,
    expectedRevision: plan.publishedRevision ?? undefined,
    analysis: {
      id: record.id,
      revision: published.revision,
      markdown: published.markdown,
      hash: published.content_hash,
    },
    delivery: "proposal",
  });
  const proposal = result.document as EditablePlan;
  assertPlanRevisionAllowed(stored, proposal, request.lockedKeys, request.phases);
  return proposal;
}
