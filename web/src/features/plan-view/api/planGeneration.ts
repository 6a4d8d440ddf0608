// The first plan of a project, written by the planning agent from the
// published analysis: the agent edits the plan file in the project's folder
// with checkpoints; what it delivers is read back strictly against that
// analysis revision, and published as the plan's first version in one step.
import { runDocumentWorkspaceAgent, startBackgroundJob, type JobProgressReport } from "@/features/document-runs";
import {
  hasPendingArchitecture,
  loadProjectAnalysisOfProject,
  prepareDocumentSources,
  recordPlanGaps,
} from "@/features/project-analysis";
import {
  loadDocumentDraft,
  loadDocumentRevisions,
  sameCanonical,
  serializeProjectDocument,
} from "@/features/project-documents";
import { emitProjectPlanChanged, parsePublishedPlan, planAgentJsonSchema } from "@/features/project-plan";
import { translate } from "@/platform/i18n/translator";
import { isReadyForPlanning } from "../model/draftAnalysis";
import { calendarProblems, confirmedSetup, type PlanMode, type TechnicalChoice } from "../model/planSetup";

export type { PlanMode };

export interface PlanGenerationInput {
  accountId: string;
  projectId: string;
  projectName: string;
  plannerId: string;
  folder: string;
  startDate: string;
  mode: PlanMode;
  sprintDays: number;
  deadline: string | null;
  /** The confirmed technical choices; null when the plan uses the analysis alone. */
  choices: TechnicalChoice[] | null;
}

const PLANNING_AGENT_INSTRUCTIONS = [
  "Sei il Planning Agent. Trasforma l’analisi pubblicata in un piano di lavoro: fasi ordinate per data, ciascuna con obiettivo, criteri di accettazione e attività.",
  "Ogni attività ha titolo, descrizione, input, risultati, date, criteri di accettazione e dipendenze tra chiavi esistenti; ogni requisito e ogni criterio dell’analisi è coperto da almeno un collegamento di tracciabilità verso un’attività.",
  "La prima fase parte dalla data di partenza della richiesta e il piano usa la modalità richiesta.",
  "Leggi l’analisi pubblicata indicata nella richiesta, non una bozza locale diversa. Segnala eventuali lacune come impedimenti espliciti; non cambiare l’analisi. Verifica copertura completa, scope, date e dipendenze prima della consegna.",
].join("\n");

const fail = (key: string): never => {
  throw new Error(translate(key));
};

/** The project's analysis when a plan may be made from it: settled, ready, and published as it stands. */
export async function readyPublishedAnalysis(projectId: string, notPublishedKey: string) {
  const record = (await loadProjectAnalysisOfProject(projectId)) ?? fail("projectAnalysis.planSourceMissing");
  if (hasPendingArchitecture(record.document)) fail("planView.architecturePending");
  if (!isReadyForPlanning(record.document.status)) fail("projectAnalysis.planNotReady");
  const published = await loadDocumentRevisions(projectId, "analysis");
  if (!published || published.document_id !== record.id || published.revision !== record.publishedRevision) {
    return fail(notPublishedKey);
  }
  return { record, published, analysis: { ...published.projection, id: record.id } };
}

export async function generateProjectPlan(
  input: PlanGenerationInput,
  progress: JobProgressReport,
  signal: AbortSignal,
): Promise<{ planId: string }> {
  if (!input.plannerId) fail("planView.choosePlanner");
  const calendar = calendarProblems({ ...input, confirmed: true });
  if (calendar.length) fail(`planView.setup_${calendar[0]}`);
  const { record, published, analysis } = await readyPublishedAnalysis(
    input.projectId,
    "planView.analysisNotPublished",
  );
  // The setup already holds the choices the architecture grill settled; left out, the plan has none.
  const technicalSetup = confirmedSetup(input.choices);
  const draft = await loadDocumentDraft(input.projectId, "plan").catch(() => null);
  const documentId = draft?.document_id ?? crypto.randomUUID();
  const sources = await prepareDocumentSources(input.projectId, record.document.sources, "plan", signal);
  const request = {
    startDate: input.startDate,
    mode: input.mode,
    sprintDays: input.mode === "sprints" ? input.sprintDays : null,
    deadline: input.deadline,
    technicalSetup,
    existingTasks: [],
    project: { name: input.projectName, description: null },
  };
  const result = await runDocumentWorkspaceAgent({
    accountId: input.accountId,
    projectId: input.projectId,
    agentId: input.plannerId,
    kind: "plan",
    documentId,
    folder: input.folder,
    sources,
    schema: planAgentJsonSchema(),
    seed: (header) =>
      serializeProjectDocument(header, {
        id: documentId,
        analysis,
        objective: translate("planView.seedObjective"),
        mode: input.mode,
        assumptions: [],
        phases: [],
        traceability: [],
        ...(input.deadline ? { deadline: input.deadline } : {}),
        ...(technicalSetup ? { technicalSetup } : {}),
      }),
    importDocument: (markdown, header) => {
      const plan = parsePublishedPlan(markdown, analysis, header);
      const kept =
        plan.mode === input.mode &&
        plan.phases[0]?.startDate === input.startDate &&
        (plan.deadline ?? null) === input.deadline &&
        sameCanonical(plan.technicalSetup ?? null, technicalSetup);
      if (!kept) fail("planView.choicesChanged");
      return plan;
    },
    request,
    instructions: PLANNING_AGENT_INSTRUCTIONS,
    progress,
    signal,
    analysis: {
      id: record.id,
      revision: published.revision,
      markdown: published.markdown,
      hash: published.content_hash,
    },
    checkpointInput: { ...request, plannerId: input.plannerId },
    // The gaps go back to the analysis as decisions; the draft waits for their answers.
    onIncomplete: (gaps) => recordPlanGaps(input.folder, input.projectId, record.id, gaps),
    planVersion: { expectedVersion: null },
  });
  emitProjectPlanChanged(input.projectId);
  return { planId: (result.publication as { id: string }).id };
}

export const planJobKey = (accountId: string, projectId: string) => `plan:${accountId}:${projectId}`;

/** The plan generation as the project's plan job. */
export function startPlanGeneration(input: PlanGenerationInput) {
  return startBackgroundJob(planJobKey(input.accountId, input.projectId), {
    title: `${translate("planView.planTitle")} · ${input.projectName}`,
    href: `/projects/${input.projectId}/plan`,
    run: (progress, signal) => generateProjectPlan(input, progress, signal),
  });
}
