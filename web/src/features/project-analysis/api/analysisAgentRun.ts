// The analysis agent's runs: the analysis written by the agent in the
// project's folder, checkpointed, read back strictly and published as the
// next revision. One background job per project runs them.
import { runDocumentWorkspaceAgent, startBackgroundJob, type JobProgressReport } from "@/features/document-runs";
import { translate } from "@/platform/i18n/translator";
import {
  parseAnalysisDocument,
  sectionsFromSources,
  isOpenFunctionalDecision,
  type AnalysisDocument,
} from "../model/analysisDocument";
import { analysisAgentJsonSchema, parsePublishedAnalysis, serializeAnalysisDocument } from "../model/analysisFile";
import {
  emitProjectAnalysisChanged,
  loadProjectAnalysisOfProject,
  prepareDocumentSources,
  type AnalysisRecord,
} from "./analysisStore";

export type AnalysisIntent = "generate" | "incorporate" | "review";

const ANALYSIS_AGENT_INSTRUCTIONS = [
  "Sei l’Analysis Agent. Costruisci la specifica di analisi con le skill grill-with-docs, grilling e domain-modeling.",
  "Ricava obiettivo, ambito, risultati attesi e vincoli dalle fonti senza presumere settore, tipo di progetto, ruoli, pubblico, tecnologie o consegna; lascia vuote le categorie non documentate; separa i risultati richiesti dal contesto e dallo stato attuale; conserva incertezze e contraddizioni.",
  "Il documento è analysis.md con i capitoli requisiti, requisiti non funzionali, regole di dominio, flussi principali, assunzioni, fuori ambito e rischi, con i criteri annidati; nessun altro file di specifica.",
  "Ogni esecuzione pubblica l’intera istantanea e come decisioni in sospeso soltanto la frontiera corrente, conservando le decisioni precedenti con titolo, descrizione, domanda, motivazione e risposte.",
  "Ogni decisione della frontiera ha una domanda concreta, suggested_options e una recommended_option tra queste, una priorità, ed è bloccante solo quando blocca davvero.",
  "Gli elementi ricavati dalle fonti hanno sectionId, sourceQuote ed evidence (sourceId, sourceHash dal manifest, righe 1-based incluse, citazione esatta); l’evidenza primaria coincide con sourceQuote e con la fonte della sezione. Le sezioni delle fonti sono fissate dall’applicazione.",
  "sourceReview registra per ogni fonte analyzed, context o excluded con una motivazione. pendingResponses sono istruzioni dell’utente da incorporare: con l’intento incorporate applica ogni risposta, non eliminare decisioni, non cambiare id né parafrasare le risposte, e imposta resolved dopo aver aggiornato i requisiti.",
  "La specifica funzionale è pronta quando la frontiera funzionale è vuota e ogni requisito funzionale ha un criterio; l’architettura si decide in un grill successivo.",
].join("\n");

/** The analysis the agent starts from: the next revision, analysing, with the sections of its sources. */
function seedAnalysis(record: AnalysisRecord): AnalysisDocument {
  const analysis = record.document;
  return parseAnalysisDocument({
    ...analysis,
    revision: analysis.revision + 1,
    status: "analyzing",
    sections: analysis.sections.length ? analysis.sections : sectionsFromSources(analysis.sources),
  });
}

/** The intent of the next run: incorporate saved answers when there are any, else generate. */
export function analysisIntentOf(record: AnalysisRecord): AnalysisIntent {
  return record.document.decisions.some((decision) => decision.status === "answered") ? "incorporate" : "generate";
}

export async function runAnalysisAgent(input: {
  record: AnalysisRecord;
  agentId: string;
  folder: string;
  intent: AnalysisIntent;
  progress: JobProgressReport;
  signal: AbortSignal;
}): Promise<AnalysisRecord | null> {
  const { record } = input;
  if (!input.agentId) throw new Error(translate("projectAnalysis.chooseAgent"));
  const next = seedAnalysis(record);
  const sources = await prepareDocumentSources(record.project_id, next.sources, "analysis", input.signal);
  const pendingResponses = next.decisions
    .filter((decision) => decision.status === "answered" || decision.status === "rejected")
    .map((decision) => ({ decision_id: decision.decision_id, response: decision.response, status: decision.status }));
  await runDocumentWorkspaceAgent({
    accountId: record.account_id,
    projectId: record.project_id,
    agentId: input.agentId,
    kind: "analysis",
    documentId: record.id,
    folder: input.folder,
    sources,
    schema: analysisAgentJsonSchema(),
    seed: (header) => serializeAnalysisDocument(next, header, []),
    importDocument: (markdown, header, manifest) => parsePublishedAnalysis(markdown, next, header, true, manifest),
    request: { intent: input.intent, pendingResponses },
    instructions: ANALYSIS_AGENT_INSTRUCTIONS,
    progress: input.progress,
    signal: input.signal,
  });
  emitProjectAnalysisChanged(record.project_id, record.id);
  return loadProjectAnalysisOfProject(record.project_id);
}

export const analysisJobKey = (accountId: string, projectId: string) => `analysis:${accountId}:${projectId}`;

/** Runs the analysis agent as the project's analysis job; resolves with the reloaded record, or null when it failed. */
export function startAnalysisJob(input: Omit<Parameters<typeof runAnalysisAgent>[0], "progress" | "signal">) {
  const { record } = input;
  return startBackgroundJob(analysisJobKey(record.account_id, record.project_id), {
    title: translate("projectAnalysis.title"),
    href: `/projects/${record.project_id}/analysis`,
    completionMessage: (result: AnalysisRecord | null) =>
      translate(
        result?.document.decisions.some(isOpenFunctionalDecision)
          ? "projectAnalysis.jobAwaitsDecisions"
          : "projectAnalysis.jobUpdated",
      ),
    run: (progress, signal) => runAnalysisAgent({ ...input, progress, signal }),
  });
}
