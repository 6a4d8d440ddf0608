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
import { completedArchitectureGrill } from "../model/analysisArchitecture";
import {
  emitProjectAnalysisChanged,
  loadProjectAnalysisOfProject,
  prepareDocumentSources,
  saveEditedAnalysis,
  type AnalysisRecord,
} from "./analysisStore";

export type AnalysisIntent = "classify" | "generate" | "architecture" | "incorporate" | "review";

const ANALYSIS_AGENT_INSTRUCTIONS = [
  "Sei l’Analysis Agent. Costruisci la specifica di analisi con le skill grill-with-docs, grilling e domain-modeling.",
  "Ricava obiettivo, ambito, risultati attesi e vincoli dalle fonti senza presumere settore, tipo di progetto, ruoli, pubblico, tecnologie o consegna; lascia vuote le categorie non documentate; separa i risultati richiesti dal contesto e dallo stato attuale; conserva incertezze e contraddizioni.",
  "Il documento è analysis.md con i capitoli requisiti, requisiti non funzionali, regole di dominio, flussi principali, assunzioni, fuori ambito e rischi, con i criteri annidati; nessun altro file di specifica.",
  "Ogni esecuzione pubblica l’intera istantanea e come decisioni in sospeso soltanto la frontiera corrente, conservando le decisioni precedenti con titolo, descrizione, domanda, motivazione e risposte.",
  "Ogni decisione della frontiera ha una domanda concreta, suggested_options e una recommended_option tra queste, una priorità, ed è bloccante solo quando blocca davvero.",
  "Gli elementi ricavati dalle fonti hanno sectionId, sourceQuote ed evidence (sourceId, sourceHash dal manifest, righe 1-based incluse, citazione esatta); l’evidenza primaria coincide con sourceQuote e con la fonte della sezione. Le sezioni delle fonti sono fissate dall’applicazione.",
  "sourceReview registra per ogni fonte analyzed, context o excluded con una motivazione. pendingResponses sono istruzioni dell’utente da incorporare: con l’intento incorporate applica ogni risposta, non eliminare decisioni, non cambiare id né parafrasare le risposte, e imposta resolved dopo aver aggiornato i requisiti.",
  "Ogni decisione ha scope functional o architecture. Conserva i campi dell’architettura (architecturePassages, architectureStatus, architecturePlacement, architectureContinuePlan) salvo quando l’intento li riguarda.",
  "Intento classify: nessun requisito e nessuna decisione, soltanto architecturePassages con status proposed e citazioni esatte con righe 1-based; un passaggio è architetturale quando riguarda come costruire (stack, piattaforma, persistenza, integrazioni, runtime, rilascio); le frasi miste vanno divise; architectureStatus proposed quando esistono passaggi, altrimenti none.",
  "Intento generate: i passaggi parked o waived restano intatti e non diventano requisiti, i passaggi included restano nel testo, l’architettura in sospeso resta in sospeso, nessuna decisione di architettura.",
  "Intento architecture: soltanto la frontiera delle decisioni di architettura sui passaggi included o parked, con scope architecture; con architecturePlacement separate scrivi architectureDocuments per fonte, altrimenti aggiorna i documenti funzionali a frontiera vuota; narrativeQuote nel documento scritto; le scelte tecniche derivano dalle decisioni risolte.",
  "Intento review: rileggi ogni decisione nel contesto delle fonti e dei documenti scritti e registra in review verdict (confirmed, already_specified, delegated_work, out_of_scope, duplicate, fragment_boundary), una motivazione, evidence con citazioni esatte, duplicateOf (solo per duplicate, una decisione non duplicata), reviewedRevision uguale alla revisione corrente e originalBlocking con il valore precedente di blocking; una decisione non confermata non è bloccante; non cambiare requisiti, domande né risposte.",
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

/**
 * The intent of the next run: incorporate saved answers when there are any;
 * the architecture frontier while the grill runs; a first classification of
 * the architectural passages while nothing is structured yet; else generate.
 */
export function analysisIntentOf(record: AnalysisRecord): AnalysisIntent {
  const analysis = record.document;
  if (analysis.decisions.some((decision) => decision.status === "answered")) return "incorporate";
  if (analysis.architectureStatus === "grilling") return "architecture";
  const unclassified =
    !analysis.requirements.length &&
    (analysis.architectureStatus ?? "none") === "none" &&
    !(analysis.architecturePassages ?? []).length;
  return unclassified ? "classify" : "generate";
}

/** The grill marked complete once its run left no architecture decision open; the record as it then is. */
async function settleArchitectureGrill(record: AnalysisRecord, folder: string): Promise<AnalysisRecord> {
  const completed = completedArchitectureGrill(record.document);
  if (!completed) return record;
  await saveEditedAnalysis(folder, record, completed);
  return (await loadProjectAnalysisOfProject(record.project_id)) ?? record;
}

/**
 * The runs one start of the agent makes: a classification that found no
 * architectural passage goes straight on to generate the analysis; one that
 * found some stops for the user to choose them.
 */
async function runAnalysisSequence(input: Parameters<typeof runAnalysisAgent>[0]): Promise<AnalysisRecord | null> {
  let record = await runAnalysisAgent(input);
  if (record && input.intent === "classify" && (record.document.architectureStatus ?? "none") === "none") {
    record = await runAnalysisAgent({ ...input, record, intent: "generate" });
  }
  return record ? settleArchitectureGrill(record, input.folder) : null;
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
    run: (progress, signal) => runAnalysisSequence({ ...input, progress, signal }),
  });
}
